// The player's stomach, milestone progress with its announcements, block
// placement triggers and map pins, and the limits on what a record or a host
// message may carry.
#include <gtest/gtest.h>

#include "entities/Player.h"
#include "progression/MilestoneRegistry.h"
#include "progression/PlayerTriggerRegistry.h"
#include "support/EntityFixtures.h"
#include "support/MessageBytes.h"
#include "support/PlayerFixtures.h"
#include "support/WorldgenFixtures.h"

namespace player_progress_test {

using testutil::EntityWorld;

// The game's milestones and triggers, filed once (the registries are never emptied).
void fileContent() {
    // A function-local static is initialised once, on the first call, so the registration runs a
    // single time however many hosts are built. The value itself means nothing.
    static bool filed = [] {
        // The block name is needed only while the milestones and triggers register; the scoped
        // object goes away when the lambda returns.
        testutil::ScopedBlockNames blocks({"main:oakLog"});
        // Other code in the same process may have filed the milestones already, so one known id is
        // looked up before registering them all.
        if (!milestoneRegistry.findMilestone("main:Agriculture")) milestoneRegistry.registerAllMilestones();
        playerTriggerRegistry.registerAllTriggers();
        return true;
    }();
    (void)filed;
}

struct Host {
    EntityWorld world;
    std::shared_ptr<Player> player;
    Host() {
        testutil::playerItems();
        fileContent();
        // The peer is switched on before the player is added. Whatever was sent while adding the
        // player is then cleared, so message counts start at zero in each test.
        world.hasPeer = true;
        player = world.addPlayer("ann");
        world.sent.clear();
    }
    // The codes of the player messages sent to the client.
    std::vector<uint32_t> sentCodes() const {
        // The code is rebuilt from the first four bytes, low byte first: 12, 0, 0, 0 gives 12.
        // Messages shorter than four bytes hold no full code and are passed over.
        std::vector<uint32_t> codes;
        for (const auto& m : world.sent)
            if (m.bytes.size() >= 4) codes.push_back(m.bytes[0] | m.bytes[1] << 8 | m.bytes[2] << 16 | m.bytes[3] << 24);
        return codes;
    }
    // This counts everything sent since the host was built, so the numbers tests expect are
    // running totals and not the messages of the last call.
    size_t count(Player::MessageType type) const {
        auto codes = sentCodes();
        return static_cast<size_t>(std::count(codes.begin(), codes.end(), static_cast<uint32_t>(type)));
    }
};

TEST(PlayerProgressTest, FoodIsDigestedInTurnOverSteps) {
    Host h;
    // This is a reference to the player's own list, so assigning to it replaces the starting foods
    // and later size checks see digestion at work.
    std::vector<std::string>& stomach = h.player->getStomach();
    stomach = {"main:cookedMushroom", "main:apple"};
    // Steps digested so far, then what is left.
    const struct {
        int steps;
        size_t foods;
        uint32_t counter;
        size_t stomachMessages;
    } rows[] = {
        {1, 2, 1, 0},     {1799, 2, 1799, 0}, {1800, 1, 0, 0},     {1801, 1, 1, 0},
        {8999, 1, 7199, 0}, {9000, 0, 0, 1},  {9500, 0, 0, 1},
    };
    // The count runs on across rows, so the steps in the table are totals: the second row adds
    // 1798 steps to the first.
    int done = 0;
    for (const auto& r : rows) {
        for (; done < r.steps; ++done) h.player->digestFood();
        EXPECT_EQ(stomach.size(), r.foods) << r.steps;
        EXPECT_EQ(h.player->getDigestionCounter(), r.counter) << r.steps;
        EXPECT_EQ(h.count(Player::MessageType::Stomach), r.stomachMessages) << r.steps;
        EXPECT_EQ(h.player->isStarving(), r.foods == 0) << r.steps;
    }
    // The message holds the foods, oldest first, and the counter.
    ASSERT_TRUE(h.player->tryEat("main:bread"));
    // Code 12 is followed by the number of foods, 1, as four bytes. After the name come five
    // zeros: one ends the text and four are the counter.
    std::vector<uint8_t> expected = testutil::codeBytes(12, {1, 0, 0, 0});
    for (char c : std::string("main:bread")) expected.push_back(static_cast<uint8_t>(c));
    expected.insert(expected.end(), {0, 0, 0, 0, 0});
    EXPECT_EQ(h.world.sent.back().bytes, expected);
    EXPECT_EQ(Player::getFeedingSteps("main:bread"), 18000u);
    EXPECT_EQ(Player::getFeedingSteps("main:bakedApple"), 10800u);
    // An id with no known feeding value gets 1 step and not 0.
    EXPECT_EQ(Player::getFeedingSteps("test:unknown"), 1u);
}

TEST(PlayerProgressTest, AStomachHoldsEightFoods) {
    Host h;
    // One mushroom and seven apples make eight. The ninth food is refused and sends no message,
    // which is why the count stays at 7.
    h.player->getStomach() = {"main:cookedMushroom"};
    for (int k = 0; k < 7; ++k) EXPECT_TRUE(h.player->tryEat("main:apple")) << k;
    EXPECT_FALSE(h.player->tryEat("main:apple"));
    EXPECT_EQ(h.player->getStomach().size(), 8u);
    EXPECT_EQ(h.count(Player::MessageType::Stomach), 7u);
    // 1800 steps finish the mushroom at the front and free one place. The bread then goes in at
    // the back, to be digested last.
    for (int k = 0; k < 1800; ++k) h.player->digestFood();
    EXPECT_TRUE(h.player->tryEat("main:bread"));
    EXPECT_EQ(h.player->getStomach().back(), "main:bread");
}

TEST(PlayerProgressTest, AchievementsAreAnnouncedOnceAndCompleteTheirMilestone) {
    Host h;
    Player& p = *h.player;
    // Achievement 2 opens only once 0 and 1 are achieved, and Carpentry only once the whole Stone
    // Age milestone is complete.
    EXPECT_TRUE(p.isAchievementReachable("main:StoneAge", 0));
    EXPECT_FALSE(p.isAchievementReachable("main:StoneAge", 2));
    EXPECT_FALSE(p.isMilestoneReachable("main:Carpentry"));
    p.achieve("main:StoneAge", 0);
    p.achieve("main:StoneAge", 1);
    EXPECT_TRUE(p.isAchievementReachable("main:StoneAge", 2));
    p.achieve("main:StoneAge", 2);
    // The sizes are taken before the repeat, so equal sizes afterwards show that achieving
    // something twice writes no line and sends no message.
    size_t chatBefore = p.getChatLog().size(), sentBefore = h.world.sent.size();
    p.achieve("main:StoneAge", 2);
    EXPECT_EQ(p.getChatLog().size(), chatBefore);
    EXPECT_EQ(h.world.sent.size(), sentBefore);
    EXPECT_FALSE(p.hasCompletedMilestone("main:StoneAge"));
    p.achieve("main:StoneAge", 3);
    EXPECT_TRUE(p.hasCompletedMilestone("main:StoneAge"));
    EXPECT_TRUE(p.isMilestoneReachable("main:Carpentry"));
    // Two lines for the last one: the achievement, then the milestone.
    const auto& log = p.getChatLog();
    ASSERT_EQ(log.size(), 5u);
    // The literals are split after \x07 because a hex escape takes in every hex digit that
    // follows; joined up, 00ff00 would become part of the escape. In the text, byte 7 and six hex
    // digits set the colour of what comes next.
    EXPECT_EQ(log[0].text, "\x07" "00ff00ACHIEVEMENT UNLOCKED: \x07" "cccc19Collect a pebble");
    EXPECT_EQ(log[3].text, "\x07" "00ff00ACHIEVEMENT UNLOCKED: \x07" "cccc19Collect stone");
    EXPECT_EQ(log[4].text, "\x07" "00ff00MILESTONE COMPLETED: \x07" "cccc19Stone Age");
    EXPECT_EQ(h.count(Player::MessageType::AchievementCompleted), 4u);
    // Code 8 is followed by the milestone's id with its closing zero and the achievement's index,
    // 3. The completed milestone adds a chat line but no message of its own, so this is still the
    // last one sent.
    std::vector<uint8_t> last = testutil::codeBytes(8, {});
    for (char c : std::string("main:StoneAge")) last.push_back(static_cast<uint8_t>(c));
    last.insert(last.end(), {0, 3});
    EXPECT_EQ(h.world.sent.back().bytes, last);

    // A join node is completed once all its prerequisites are.
    EXPECT_FALSE(p.hasCompletedAchievement("$JOIN", 1));
    // Nothing calls achieve on "$JOIN" here: node 1 completes by itself once Bronze Age 0 and 1
    // are both done, and that in turn opens achievement 2. With only one of them done, both stay
    // closed.
    p.achieve("main:BronzeAge", 0);
    EXPECT_FALSE(p.hasCompletedAchievement("$JOIN", 1));
    EXPECT_FALSE(p.isAchievementReachable("main:BronzeAge", 2));
    p.achieve("main:BronzeAge", 1);
    EXPECT_TRUE(p.hasCompletedAchievement("$JOIN", 1));
    EXPECT_TRUE(p.isAchievementReachable("main:BronzeAge", 2));
}

TEST(PlayerProgressTest, PlacingABlockRaisesItsTrigger) {
    Host h;
    h.player->onBlockPlaced("main:macerator", {0, 0, 0});
    h.player->onBlockPlaced("main:stone", {0, 0, 0});
    // Progress is one bit per achievement, so index 11 gives 2048. Comparing the whole value shows
    // that no other bit was set, and the single message shows that placing stone raised nothing.
    EXPECT_EQ(h.player->getMilestoneProgress().at("main:Electronics"), uint64_t{1} << 11);
    EXPECT_EQ(h.count(Player::MessageType::AchievementCompleted), 1u);
}

TEST(PlayerProgressTest, MapPinsKeepToTheirLimits) {
    Host h;
    Player& p = *h.player;
    p.addMapPin("home", 10, -20, RGBABytes{1, 2, 3, 4});
    // A name of 100 bytes is cut to the limit and the pin is still added. This differs from
    // records and host messages, where a name too long refuses the whole.
    p.addMapPin(std::string(100, 'x'), 0, 0, RGBABytes{});
    ASSERT_EQ(p.getMapPins().size(), 2u);
    EXPECT_EQ(p.getMapPins()[1].name, std::string(Player::maxNameBytes, 'x'));
    EXPECT_TRUE(p.getMapPins()[0].flag);
    // The result points into the pin list itself, so adding or deleting pins can leave it
    // dangling.
    EXPECT_EQ(p.findMapPin("home"), &p.getMapPins()[0]);
    EXPECT_EQ(p.findMapPin("away"), nullptr);
    // The alpha given is ignored: 0 goes in and 255 is stored, so a recoloured pin is fully
    // opaque.
    p.setMapPinColor(0, RGBABytes{9, 9, 9, 0});
    EXPECT_EQ(p.getMapPins()[0].color, (RGBABytes{9, 9, 9, 255}));
    p.toggleMapPin(0);
    EXPECT_FALSE(p.getMapPins()[0].flag);
    // Only two pins exist, so index 5 is out of range. Both calls change nothing and send nothing.
    p.renameMapPin(5, "nowhere");
    p.deleteMapPin(5);
    p.deleteMapPin(1);
    EXPECT_EQ(p.getMapPins().size(), 1u);
    // Two pins added, one recoloured, one toggled and one deleted make five messages; the two
    // calls with a bad index add none.
    EXPECT_EQ(h.count(Player::MessageType::MapPins), 5u);
    // One pin is left, so the loop makes maxMapPins + 2 calls. The first maxMapPins - 1 fill the
    // list and the last three are turned away.
    for (size_t k = p.getMapPins().size(); k < Player::maxMapPins + 3; ++k) p.addMapPin("pin", 0, 0, RGBABytes{});
    EXPECT_EQ(p.getMapPins().size(), Player::maxMapPins);
}

// A stored record or a host's message holding too many pins, foods or
// milestones, or names too long, is refused as a whole.
TEST(PlayerProgressTest, RecordsAndHostMessagesBeyondTheLimitsAreRefused) {
    Host h;
    Player& p = *h.player;
    // The changes go straight into the lists of another player, past the checks of calls such as
    // addMapPin, so a record beyond the limits can be written and then offered to a fresh player.
    auto recordOf = [&](auto change) {
        auto other = h.world.addPlayer("other");
        change(*other);
        std::vector<uint8_t> bytes;
        other->serializeState(bytes);
        return bytes;
    };
    const struct {
        const char* name;
        std::function<void(Player&)> change;
        bool taken;
    } cases[] = {
        {"at the limits", [](Player& o) {
             o.getMapPins().assign(Player::maxMapPins, Player::MapPin{std::string(Player::maxNameBytes, 'n')});
             o.getStomach().assign(Player::maxFoods, std::string(Player::maxNameBytes, 'f'));
         }, true},
        {"a pin too many", [](Player& o) { o.getMapPins().assign(Player::maxMapPins + 1, Player::MapPin{}); }, false},
        {"a pin name too long", [](Player& o) { o.getMapPins().assign(1, Player::MapPin{std::string(Player::maxNameBytes + 1, 'n')}); }, false},
        {"a ninth food", [](Player& o) { o.getStomach().assign(Player::maxFoods + 1, "main:apple"); }, false},
        {"a food id too long", [](Player& o) { o.getStomach().assign(1, std::string(Player::maxNameBytes + 1, 'f')); }, false},
        {"too many milestones", [](Player& o) {
             // The loop includes maxMilestones itself, so it files one milestone too many, each
             // under a different made-up id.
             for (size_t k = 0; k <= Player::maxMilestones; ++k) o.achieve("test:m" + std::to_string(k), 0);
         }, false},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> record = recordOf(c.change);
        auto fresh = h.world.addPlayer("fresh");
        // The return value is the number of bytes read, and 0 means refused. A fresh player per
        // case keeps an accepted record from affecting the next.
        EXPECT_EQ(fresh->deserializeState(record.data(), record.size()) != 0, c.taken) << c.name;
    }
    // The same limits on the host's pin and stomach messages.
    auto pinsMessage = [](size_t count, size_t nameBytes) {
        std::vector<uint8_t> bytes = testutil::codeBytes(10, {});
        serializeInto(bytes, std::vector<Player::MapPin>(count, Player::MapPin{std::string(nameBytes, 'p')}));
        return bytes;
    };
    auto stomachMessage = [](size_t count) {
        std::vector<uint8_t> bytes = testutil::codeBytes(12, {});
        serializeInto(bytes, std::vector<std::string>(count, "main:apple"), uint32_t{0});
        return bytes;
    };
    // Each bad message breaks a single limit: one has too many pins with one-byte names, the other
    // a single pin with a name one byte too long.
    std::vector<uint8_t> ok = pinsMessage(3, 4), many = pinsMessage(Player::maxMapPins + 1, 1),
                         longName = pinsMessage(1, Player::maxNameBytes + 1);
    EXPECT_TRUE(p.onHostMapPins(ok.data(), ok.size()));
    EXPECT_FALSE(p.onHostMapPins(many.data(), many.size()));
    EXPECT_FALSE(p.onHostMapPins(longName.data(), longName.size()));
    // The three pins of the accepted message are still there, so a refused message leaves the
    // former list as it was. The same holds for the eight foods below.
    EXPECT_EQ(p.getMapPins().size(), 3u);
    std::vector<uint8_t> eight = stomachMessage(8), nine = stomachMessage(9);
    EXPECT_TRUE(p.onHostStomach(eight.data(), eight.size()));
    EXPECT_FALSE(p.onHostStomach(nine.data(), nine.size()));
    EXPECT_EQ(p.getStomach().size(), 8u);
}

} // namespace player_progress_test

namespace player_progress_test {

// A worn tank that gives up to `holds` units of one fluid.
class Tank : public testitems::PlainItem, public IEquipment {
public:
    Tank(std::string name, int holds) : PlainItem(std::move(name), "Tank"), holds(holds) {}
    int pullFluidForEquipment(ItemStack&, const std::string& fluid, int amount) const override {
        // The request is logged before the fluid is looked at, so asking for another fluid counts
        // too. The list is mutable because this method is const.
        asked.push_back(amount);
        return fluid == "main:petrol" ? std::min(holds, amount) : 0;
    }
    std::string getEquipmentDesc() const override { return "tank"; }
    // A pull does not lower this value, so it is a limit per request and a later pull can draw the
    // same amount again.
    int holds;
    mutable std::vector<int> asked;
};

class Glow : public testitems::PlainItem {
public:
    using PlainItem::PlainItem;
    // The stack's count plays no part here; the player multiplies by it. These fractions are exact
    // in binary, so the sum can be compared for equality.
    glm::vec3 getGlowColor(const ItemStack&) const override { return {0.5f, 0.25f, 0}; }
};

TEST(PlayerProgressTest, FluidIsDrawnFromWornItemsInSlotOrderAndTheHotBarGlows) {
    // Registered once per process and kept in function statics, so the pointers stay the same if
    // the test runs again. That is also why the request lists are cleared before use.
    static Tank* small = itemRegistry.registerItem<Tank>("test:smallTank", 30);
    static Tank* large = itemRegistry.registerItem<Tank>("test:largeTank", 100);
    static Glow* glow = itemRegistry.registerItem<Glow>("test:glow", "Glow");
    Host h;
    Player& p = *h.player;
    p.equipment().setStackInSlot(1, ItemStack(small, 1));
    p.equipment().setStackInSlot(4, ItemStack(large, 1));
    small->asked.clear();
    large->asked.clear();
    // The small tank in slot 1 is asked for 50 and gives 30, so the large one in slot 4 is asked
    // only for the remaining 20.
    EXPECT_EQ(p.pullFluidFromEquipment("main:petrol", 50), 50);
    EXPECT_EQ(small->asked, std::vector<int>{50});
    EXPECT_EQ(large->asked, std::vector<int>{20});
    EXPECT_EQ(p.pullFluidFromEquipment("main:water", 50), 0);
    EXPECT_EQ(p.pullFluidFromEquipment("main:petrol", 20), 20);
    // The large tank was asked for petrol and then for water. The last 20 came wholly from the
    // small tank, so the search stopped before reaching it.
    EXPECT_EQ(large->asked.size(), 2u);

    p.inventory().setStackInSlot(0, ItemStack(glow, 2));
    p.inventory().setStackInSlot(9, ItemStack(glow, 1));
    p.inventory().setStackInSlot(10, ItemStack(glow, 50)); // past the hot bar
    // The glow is summed over the hot bar, slots 0 to 9, with each stack weighted by its count: 2
    // + 1 = 3 items give 3 x 0.5 = 1.5 and 3 x 0.25 = 0.75. The fifty in slot 10 add nothing.
    EXPECT_EQ(p.getGlowColor(), glm::vec3(1.5f, 0.75f, 0));
}

} // namespace player_progress_test
