// The player's starting state, its stores and the player record: the exact
// bytes, a full round trip, and the read rules (unknown stores dropped,
// oversized skins and cut records refused without changing the player).
#include <gtest/gtest.h>

#include "entities/ItemEntity.h"
#include "entities/Player.h"
#include "support/EntityFixtures.h"
#include "support/PlayerFixtures.h"

namespace {

using testutil::EntityWorld;

// The tests also use this as a snapshot: equal bytes before and after a refused read mean that
// nothing the record stores has changed.
std::vector<uint8_t> recordOf(const Player& player) {
    std::vector<uint8_t> bytes;
    player.serializeState(bytes);
    return bytes;
}

void appendU32(std::vector<uint8_t>& out, uint32_t v) {
    // The low byte goes first whatever the machine's own byte order: 3 becomes 3, 0, 0, 0.
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
}
void appendI64(std::vector<uint8_t>& out, int64_t v) {
    // The value is made unsigned before the shift so that negative numbers give their plain two's
    // complement bytes.
    for (int k = 0; k < 8; ++k) out.push_back(uint8_t(uint64_t(v) >> (8 * k)));
}
void appendText(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    // The closing zero is the only mark of where a text ends; no length is written.
    out.push_back(0);
}

// A record from its parts; the container and skin come as their bytes.
std::vector<uint8_t> record(const std::vector<uint8_t>& container, const std::vector<uint8_t>& skin,
                            const std::string& name = "ann") {
    std::vector<uint8_t> out;
    // Position and velocity are fixed-point numbers with 32 fraction bits, so 1 << 32 is 1.0. This
    // gives a position of 1, 2, 3 and no velocity.
    for (int64_t v : {int64_t(1) << 32, int64_t(2) << 32, int64_t(3) << 32, int64_t(0), int64_t(0), int64_t(0)})
        appendI64(out, v);
    // A float of 0 has all bits zero, so pitch and yaw can be written as plain integers. The order
    // of these calls is the record's layout; no tags mark the fields, so moving one shifts all
    // that follow.
    appendU32(out, 0); // pitch
    appendU32(out, 0); // yaw
    out.insert(out.end(), container.begin(), container.end());
    appendText(out, name);
    out.insert(out.end(), skin.begin(), skin.end());
    appendU32(out, 0); // progress
    out.push_back(0);  // crouching
    appendU32(out, 0); // pins
    out.push_back(0);  // cursor
    appendU32(out, 0); // stomach
    appendU32(out, 0); // digestion
    return out;
}

// The voxel bytes are given apart from the sizes so that a case can make them disagree. A matching
// skin needs x * y * z * 4 bytes.
std::vector<uint8_t> skinBytes(uint32_t x, uint32_t y, uint32_t z, size_t voxelBytes) {
    std::vector<uint8_t> out = {'V', 'S', 'P', 0};
    appendU32(out, x);
    appendU32(out, y);
    appendU32(out, z);
    out.resize(out.size() + voxelBytes, 0x7F);
    return out;
}

class PlayerRecordTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so each starts with its own world.
    // The items are registered here, before a test body adds its player.
    void SetUp() override { items = &testutil::playerItems(); }
    testutil::PlayerItems* items = nullptr;
    EntityWorld world;
};

TEST_F(PlayerRecordTest, AFreshPlayer) {
    auto player = world.addPlayer("ann");
    EXPECT_EQ(player->getPosition(), fixed3(fixed(0), fixed(0), fixed(60)));
    EXPECT_EQ(player->getVelocity(), fixed3(fixed(), fixed(), fixed()));
    EXPECT_EQ(player->getStomach(), (std::vector<std::string>{"main:apple", "main:apple", "main:apple"}));
    // An empty skin measures 0 by 0 by 0 and is written as its header alone.
    EXPECT_TRUE(player->getSkin().isSingularity());
    EXPECT_EQ(player->getSelectedSlot(), 0);
    EXPECT_EQ(player->inventory().getNumSlots(), 50);
    EXPECT_EQ(player->equipment().getNumSlots(), 7);
    EXPECT_EQ(player->trash().getNumSlots(), 1);
    EXPECT_EQ(player->getName(), "ann");
    EXPECT_FALSE(player->getNoclip());
    // Only worn items go into "equipment".
    EXPECT_TRUE(player->equipment().isAllowedStackInSlot(0, ItemStack(items->shoes, 1)));
    // Only the equipment store filters by item: it refuses the stick that the trash accepts.
    EXPECT_FALSE(player->equipment().isAllowedStackInSlot(0, ItemStack("main:stick", 1)));
    EXPECT_TRUE(player->trash().isAllowedStackInSlot(0, ItemStack("main:stick", 1)));
}

TEST_F(PlayerRecordTest, TheRecordsBytes) {
    auto player = world.addPlayer("ab");
    std::vector<uint8_t> expected;
    for (int64_t v : {int64_t(0), int64_t(0), int64_t(60) << 32, int64_t(0), int64_t(0), int64_t(0)})
        appendI64(expected, v);
    appendU32(expected, 0);
    appendU32(expected, 0);
    // The number of stores comes first, then each store's name and content in this order, which is
    // not alphabetical.
    appendU32(expected, 3);
    for (const char* store : {"inventory", "equipment", "trash"}) {
        appendText(expected, store);
        // The slots are written with the same serializer the player uses, so this test fixes the
        // layout around the stores and not the bytes inside them.
        serializeInto(expected, player->getItemContainer().store(store));
    }
    appendText(expected, "ab");
    std::vector<uint8_t> emptySkin = skinBytes(0, 0, 0, 0);
    expected.insert(expected.end(), emptySkin.begin(), emptySkin.end());
    appendU32(expected, 0);
    expected.push_back(0);
    appendU32(expected, 0);
    expected.push_back(0);
    appendU32(expected, 3);
    for (int k = 0; k < 3; ++k) appendText(expected, "main:apple");
    appendU32(expected, 0);
    EXPECT_EQ(recordOf(*player), expected);
}

TEST_F(PlayerRecordTest, RoundTrip) {
    auto player = world.addPlayer("ann");
    // The last coordinate is given as raw bits, 0x12 = 18 whole units and a long fraction, so a
    // read that loses low bits fails the comparison.
    player->setPosition({fixed(1.5), fixed(-2.25), fixed::fromRaw(0x123456789ALL)});
    player->setVelocity({fixed(0.125), fixed(), fixed(-0.5)});
    player->setYaw(1.25f);
    player->setPitch(-0.5f);
    player->inventory().setStackInSlot(3, ItemStack("main:stick", 17));
    player->equipment().setStackInSlot(2, ItemStack(items->shoes, 1));
    player->trash().setStackInSlot(0, ItemStack("main:ironIngot", 2));
    player->getSkin().clear({2, 1, 1});
    player->getSkin().at(1, 0, 0) = RGBABytes{1, 2, 3, 255};
    player->achieve("main:Agriculture", 3);
    // Index 63 is the top bit of the 64-bit progress value, the highest achievement a milestone
    // can hold.
    player->achieve("$JOIN", 63);
    // Bit 6 asks for crouching, and updateCrouching turns the flags into the state that the record
    // stores.
    player->setControlFlags(Player::ControlFlags::fromRepr(1u << 6));
    player->updateCrouching();
    player->getMapPins().push_back({"home", -5, 7, true, RGBABytes{9, 8, 7, 255}, {1, 2, 3, 4}});
    player->getCursorStack() = ItemStack("main:pickaxe", 1);
    player->getStomach() = {"main:bread"};
    std::vector<uint8_t> bytes = recordOf(*player);

    EntityWorld other;
    // The reader starts with an empty name in a world of its own, so the name and the items found
    // later can only have come from the record.
    auto back = other.addPlayer("");
    ASSERT_EQ(back->deserializeState(bytes.data(), bytes.size()), bytes.size());
    EXPECT_EQ(back->getPosition(), player->getPosition());
    EXPECT_EQ(back->getVelocity(), player->getVelocity());
    EXPECT_EQ(back->getYaw(), 1.25f);
    EXPECT_EQ(back->getPitch(), -0.5f);
    EXPECT_EQ(back->inventory(), player->inventory());
    EXPECT_EQ(back->equipment(), player->equipment());
    EXPECT_EQ(back->trash(), player->trash());
    EXPECT_EQ(back->getName(), "ann");
    EXPECT_EQ(back->getSkin(), player->getSkin());
    EXPECT_EQ(back->getMilestoneProgress(), player->getMilestoneProgress());
    EXPECT_TRUE(back->isCrouching());
    EXPECT_EQ(back->getMapPins(), player->getMapPins());
    EXPECT_EQ(back->getCursorStack(), player->getCursorStack());
    EXPECT_EQ(back->getStomach(), player->getStomach());
    // Writing the copied player again must give the same bytes, which covers stored fields not
    // compared one by one above.
    EXPECT_EQ(recordOf(*back), bytes);
}

TEST_F(PlayerRecordTest, ReadRules) {
    // A container with "inventory" and a "backpack" the player lacks.
    ItemContainer written;
    // The unknown store comes first, so the reader has to step over its content correctly to find
    // "inventory". Equipment and trash are absent, and the record must still read.
    written.withStore("backpack", 2).withStore("inventory", 50);
    written.store("backpack").setStackInSlot(1, ItemStack("main:stick", 5));
    written.store("inventory").setStackInSlot(0, ItemStack("main:ironIngot", 4));
    std::vector<uint8_t> container;
    SerialCodec<ItemContainer>::encode(container, written);

    // The limit is 64 voxels on a side. The skins of 65 carry their full 65 x 4 = 260 bytes, so
    // only the size is wrong. A skin of 2 x 1 x 1 needs 8 bytes; with 7 the reader takes a byte
    // from the next field and the record ends one byte early.
    const struct {
        const char* name;
        std::vector<uint8_t> skin;
        bool reads;
    } cases[] = {
        {"empty skin", skinBytes(0, 0, 0, 0), true},
        {"small skin", skinBytes(1, 2, 1, 8), true},
        {"largest skin", skinBytes(64, 1, 1, 256), true},
        {"skin of 65 on x", skinBytes(65, 1, 1, 260), false},
        {"skin of 65 on z", skinBytes(1, 1, 65, 260), false},
        {"voxels cut short", skinBytes(2, 1, 1, 7), false},
        {"wrong magic", {'V', 'S', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        EntityWorld w;
        auto player = w.addPlayer("old");
        std::vector<uint8_t> before = recordOf(*player);
        std::vector<uint8_t> bytes = record(container, c.skin);
        uint64_t used = player->deserializeState(bytes.data(), bytes.size());
        if (c.reads) {
            EXPECT_EQ(used, bytes.size()) << c.name;
            EXPECT_EQ(player->getName(), "ann") << c.name;
            EXPECT_EQ(player->getPosition(), fixed3(fixed(1), fixed(2), fixed(3))) << c.name;
            EXPECT_EQ(player->inventory().getStackInSlot(0), ItemStack("main:ironIngot", 4)) << c.name;
            // The five sticks from the dropped store must not turn up in the inventory either.
            EXPECT_EQ(player->inventory().countItems(ItemStack("main:stick", 1)), 0) << "backpack dropped";
        } else {
            EXPECT_EQ(used, 0u) << c.name;
            EXPECT_EQ(recordOf(*player), before) << c.name << ": a refused record changes nothing";
        }
    }

    // Every cut of a good record fails whole and changes nothing.
    std::vector<uint8_t> good = record(container, skinBytes(1, 1, 1, 4));
    // The cuts run from no bytes at all to one byte short of the whole. A reader that stored
    // fields as it went would fail here at the first cut after a changed field.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        EntityWorld w;
        auto player = w.addPlayer("old");
        std::vector<uint8_t> before = recordOf(*player);
        EXPECT_EQ(player->deserializeState(good.data(), cut), 0u) << cut;
        ASSERT_EQ(recordOf(*player), before) << cut;
    }
}

TEST_F(PlayerRecordTest, ALoadedCursorStackIsDroppedAtTheFeet) {
    auto player = world.addPlayer("ann");
    player->setPosition({fixed(4), fixed(5), fixed(6)});
    player->getCursorStack() = ItemStack("main:stick", 3);
    // The count is taken before loading, so one more entity afterwards means the stack of three
    // became a single drop and not three.
    size_t before = world.getNumEntities();
    player->onLoaded(world);
    EXPECT_TRUE(player->getCursorStack().isEmpty());
    ASSERT_EQ(world.getNumEntities(), before + 1);
    std::shared_ptr<ItemEntity> dropped;
    // The world is searched by type because onLoaded is not asked for the dropped entity. With
    // just one entity added, the item found is that drop.
    world.forEachEntity([&](std::shared_ptr<Entity> e) {
        if (auto item = std::dynamic_pointer_cast<ItemEntity>(e)) dropped = item;
    });
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->getStack(), ItemStack("main:stick", 3));
    EXPECT_EQ(dropped->getPosition(), player->getPosition());
    // The drop lies still at the player's position; it is not thrown.
    EXPECT_EQ(dropped->getVelocity(), fixed3(fixed(), fixed(), fixed()));
}

} // namespace
