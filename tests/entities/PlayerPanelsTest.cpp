// The player's panels, permissions and chat lines: opening the inventory
// and the map (messages 4 and 9), asking for the moderation panel, the
// permission tests and the chat log.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "controllers/ControllerRegistry.h"
#include "controllers/InventoryController.h"
#include "controllers/MapController.h"
#include "core/ChatColor.h"
#include "entities/Player.h"
#include "net/UserDB.h"
#include "support/NetFixtures.h"
#include "support/PlayerFixtures.h"

namespace player_panels_test {

using testutil::EntityWorld;
using Bytes = std::vector<uint8_t>;
using Level = IEquipment::MapLevel;

// Member order matters: the player handle is declared after the world, so it is released first
// when a scene ends. Each test or table case builds its own scene, so stamps, chat log and
// equipment start fresh.
struct Scene {
    EntityWorld world;
    std::shared_ptr<Player> player;

    Scene() {
        // Items and controllers are put in place before the player is added, because the tests
        // open panels and wear items as soon as the scene is built.
        testutil::playerItems();
        controllerRegistry.registerAllControllers();
        player = world.addPlayer();
    }
    // Panels live on channel 0, while worn gadgets use slot + 1. The result is null when no panel
    // is attached, so tests check it, or the cast made from it, before use.
    Controller* panel() { return player->getControllerChannel(0)->getController(); }
};

void expectLastChat(Player& player, const std::string& text, glm::vec3 color, const char* name) {
    // This guards the calls to back() below, which are undefined on an empty log. A failed ASSERT
    // leaves only this helper; the calling test carries on, and the name tells which case failed.
    ASSERT_FALSE(player.getChatLog().empty()) << name;
    EXPECT_EQ(player.getChatLog().back().text, text) << name;
    EXPECT_EQ(player.getChatLog().back().color, color) << name;
}

TEST(PlayerPanelsTest, OpeningTheInventoryInSinglePlayerAttachesItBeforeTheCallReturns) {
    Scene s;
    // The stamp counts panels opened: a new player's first panel gets 0, the next 1, then 2. Each
    // opening uses up exactly one.
    for (uint16_t stamp = 0; stamp < 3; ++stamp) {
        // The old pointer is kept only to compare addresses. It is never dereferenced, since
        // opening the next panel replaces the controller it names.
        Controller* before = s.panel();
        s.player->onOpenInventory();
        auto* inventory = dynamic_cast<InventoryController*>(s.panel());
        ASSERT_NE(inventory, nullptr) << stamp;
        EXPECT_NE(s.panel(), before) << "a new panel each time";
        EXPECT_TRUE(inventory->isConnected());
        EXPECT_EQ(s.player->getControllerChannel(0)->getStamp(), stamp);
    }
    // The bare code went out and came back.
    ASSERT_FALSE(s.world.sent.empty());
    // The code is a 32-bit number, low byte first, so 4 becomes 4, 0, 0, 0 with nothing after it.
    EXPECT_EQ(s.world.sent.back().bytes, (Bytes{4, 0, 0, 0}));
    EXPECT_TRUE(s.world.toWorld.empty());
}

TEST(PlayerPanelsTest, TheMapOpensWithTheBestMapWorn) {
    auto& items = testutil::playerItems();
    // Each item goes into the slot of its place in the list. In "paper map after shoes" the map
    // sits in slot 1, so the search has to go past slot 0. With both maps worn, paper wins over
    // carved.
    const struct {
        const char* name;
        std::vector<Item*> worn;
        Level level;  // None: no panel, a chat line instead
    } cases[] = {
        {"nothing worn", {}, Level::None},
        {"shoes only", {items.shoes}, Level::None},
        {"carved map", {items.carvedMap}, Level::Carved},
        {"paper map after shoes", {items.shoes, items.paperMap}, Level::Paper},
        {"paper and carved", {items.paperMap, items.carvedMap}, Level::Paper},
    };
    for (const auto& c : cases) {
        Scene s;
        for (size_t i = 0; i < c.worn.size(); ++i)
            ASSERT_TRUE(s.player->equipment().setStackInSlot(int(i), ItemStack(c.worn[i], 1))) << c.name;
        s.player->onOpenMap();
        // A dynamic_cast of a null pointer gives null, so the cast can stand before the branch and
        // also serve the cases where no panel opens.
        auto* map = dynamic_cast<MapController*>(s.panel());
        if (c.level == Level::None) {
            EXPECT_EQ(s.panel(), nullptr) << c.name;
            expectLastChat(*s.player, "You do not have a map equipped.", ChatColor::error, c.name);
            // takeStamp itself uses up a stamp, so this comes last. Getting 0, the first value,
            // shows that the failed opening took none.
            EXPECT_EQ(s.player->takeStamp(), 0) << c.name << ": no stamp was taken";
        } else {
            ASSERT_NE(map, nullptr) << c.name;
            EXPECT_EQ(map->getMapLevel(), c.level) << c.name;
            EXPECT_TRUE(s.player->getChatLog().empty()) << c.name;
        }
    }
}

TEST(PlayerPanelsTest, PanelCodesWithTrailingBytesStillOpen) {
    // The codes carry nothing; what follows them is not read.
    for (uint32_t code : {4u, 9u}) {
        Scene s;
        // Message 9 opens a panel only when a map is worn, so one is put on for both codes.
        s.player->equipment().setStackInSlot(0, ItemStack(testutil::playerItems().carvedMap, 1));
        // Four bytes of code, low byte first, then two stray 0xFF bytes that must not stop the
        // panel from opening.
        Bytes bytes{uint8_t(code), 0, 0, 0, 0xFF, 0xFF};
        s.world.deliverEntityMessage(s.player->getId(), bytes.data(), bytes.size());
        EXPECT_NE(s.panel(), nullptr) << code;
        EXPECT_TRUE(s.world.toWorld.empty()) << code;
    }
}

TEST(PlayerPanelsTest, Permissions) {
    using P = UserPermission;
    // The low 32 bits are the admin permissions. A set of ~0ull << 32 shares no bit with that
    // mask, so it is not admin although teleport, bit 32, is in it. Bit 31 is the highest that
    // counts, even with no name of its own.
    const struct {
        const char* name;
        uint64_t bits;
        bool kick, teleport, admin;
    } cases[] = {
        {"none", 0, false, false, false},
        {"teleport only", 1ull << 32, false, true, false},
        {"everything above bit 31", ~0ull << 32, false, true, false},
        {"kick", 1ull << 3, true, false, true},
        {"an unnamed admin bit", 1ull << 31, false, false, true},
        {"all", ~0ull, true, true, true},
    };
    Scene s;
    EXPECT_EQ(s.player->getPermissions().unpack(), 0u) << "a new player holds none";
    for (const auto& c : cases) {
        // Setting replaces the whole set instead of adding to it, so one player serves all rows:
        // "kick" expects no teleport right after a row that had it.
        s.player->setPermissions(UserPermissions::fromRepr(c.bits));
        EXPECT_EQ(s.player->hasPermission(P::Kick), c.kick) << c.name;
        EXPECT_EQ(s.player->hasPermission(P::Teleport), c.teleport) << c.name;
        EXPECT_EQ(s.player->hasAnyAdminPerms(), c.admin) << c.name;
    }
    EXPECT_EQ(UserDB::getAdminPerms().unpack(), 0xFFFFFFFFull);
}

TEST(PlayerPanelsTest, TheModerationPanelIsAskedOfTheServerOnly) {
    {
        Scene s;
        s.player->onRequestModPanel();
        expectLastChat(*s.player, "You can't open the moderation panel on singleplayer.", ChatColor::error, "local");
        EXPECT_TRUE(s.world.sent.empty());
    }
    testutil::RecordingMessenger server;
    std::vector<testutil::NetMessage> toServer;
    // The callback records outgoing messages in toServer by reference, so that vector is declared
    // before the remote world and outlives it.
    RemoteWorld remote({7, "tester", {}},
                       [&](Protocol::MessageType type, Bytes payload) { toServer.push_back({type, payload}); });
    remote.getOurPlayer()->onRequestModPanel();
    ASSERT_EQ(toServer.size(), 1u);
    EXPECT_EQ(toServer[0].type, Protocol::MessageType::RequestModPanel);
    EXPECT_TRUE(toServer[0].payload.empty());
    // Unlike in single player, no error line is written here: the request goes out and the local
    // log stays empty.
    EXPECT_TRUE(remote.getOurPlayer()->getChatLog().empty());
}

TEST(PlayerPanelsTest, TheChatLogKeepsTheNewestFifteenLinesAndAServerSendsEach) {
    Scene s;
    testutil::RecordingMessenger client;
    s.player->setMessenger(client.messenger);
    for (int i = 0; i < 20; ++i) s.player->writeChat("line " + std::to_string(i), ChatColor::success);
    ASSERT_EQ(s.player->getChatLog().size(), 15u);
    EXPECT_EQ(s.player->getChatLog().front().text, "line 5");
    EXPECT_EQ(s.player->getChatLog().back().text, "line 19");
    ASSERT_EQ(client.sent.size(), 20u);
    EXPECT_EQ(client.sent[0].type, Protocol::MessageType::Chat);
    // 0.8 x 255 = 204.
    EXPECT_EQ(client.sent[0].payload, (Bytes{0, 204, 0, 'l', 'i', 'n', 'e', ' ', '0'}));
}

// A change of the kind worn in an equipment slot attaches the item's gadget
// on channel slot + 1, bound to the slot and given its stack, or empties the
// channel; a change of the same kind keeps the gadget. An id no controller is
// registered under empties the channel too.
TEST(PlayerPanelsTest, WornGadgetsFollowTheEquipmentSlots) {
    Scene s;
    testutil::RecordingGadget::registerController();
    Item* gadget = testutil::gadgetItems().gadget;
    Item* unknown = testutil::gadgetItems().unknownGadget;
    Item* shoes = testutil::playerItems().shoes;

    // The steps run in order on one player, and each depends on what the last left in its slot. In
    // slot 2, going from one to three of the same item keeps the gadget, while shoes in between
    // force a new one.
    struct Step {
        int slot;
        Item* item;
        int count;
        bool attached;
        bool fresh; // a new gadget (and stamp) on the channel
    } steps[] = {
        {2, gadget, 1, true, true},    {2, gadget, 3, true, false}, {2, shoes, 1, false, false},
        {2, gadget, 1, true, true},    {6, gadget, 1, true, true},  {6, unknown, 1, false, false},
        {0, gadget, 1, true, true},    {0, nullptr, 0, false, false}, {6, gadget, 1, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "slot " << step.slot << " <- "
                                        << (step.item ? step.item->getName() : std::string("nothing")));
        ControllerChannel& channel = *s.player->getControllerChannel(static_cast<uint8_t>(step.slot + 1));
        Controller* before = channel.getController();
        const uint16_t stampBefore = channel.getStamp();
        s.player->equipment().setStackInSlot(step.slot, step.item ? ItemStack(step.item, step.count) : ItemStack());
        auto* attached = dynamic_cast<testutil::RecordingGadget*>(channel.getController());
        ASSERT_EQ(attached != nullptr, step.attached);
        if (!step.attached) {
            EXPECT_EQ(channel.getController(), nullptr);
            continue;
        }
        // Either a new address or a new stamp counts as fresh, since a new gadget may be allocated
        // where an old one was freed. A kept gadget must match on both.
        EXPECT_EQ(attached != before || channel.getStamp() != stampBefore, step.fresh);
        EXPECT_EQ(attached->getBoundSlot(), std::optional<uint32_t>(static_cast<uint32_t>(step.slot)));
        // The slot noted during initialisation must equal the final one, so binding has to happen
        // before the gadget is initialised.
        EXPECT_EQ(attached->boundWhenInitialised, attached->getBoundSlot());
        EXPECT_EQ(attached->initialisedWith, gadget);
        EXPECT_EQ(attached->boundStackItem, gadget);
    }
    // No gadget goes to the panel channel.
    EXPECT_EQ(s.player->getControllerChannel(0)->getController(), nullptr);
    // The steps leave gadgets on the channels of slots 2 and 6. They are detached before the
    // shared registry is shut down.
    s.player->detachAllControllers();
    controllerRegistry.shutdown();
}

} // namespace player_panels_test
