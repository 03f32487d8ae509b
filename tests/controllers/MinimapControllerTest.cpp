// The worn navigation item's minimap: the remote map's operations after the
// built-in ones, the worn map's level sent to the client, an item that is no
// navigation item logged, and the tiles the host's update sends.
#include <gtest/gtest.h>

#include <vector>

#include "blocks/BlockRegistry.h"
#include "controllers/MinimapController.h"
#include "support/ChunkWait.h"
#include "support/ControllerLink.h"
#include "support/KindWorld.h"
#include "support/LogCapture.h"

namespace minimap_controller_test {

using testutil::ControllerLink;
using Level = IEquipment::MapLevel;

MinimapController* minimapOn(Player& player, int channel) {
    return dynamic_cast<MinimapController*>(player.getControllerChannel(uint8_t(channel))->getController());
}

TEST(MinimapControllerTest, TheWornMapsLevelReachesTheClient) {
    for (bool overServer : {false, true}) {
        SCOPED_TRACE(overServer ? "over a server" : "single player");
        ControllerLink link(overServer);
        link.host->equipment().setStackInSlot(1, ItemStack(testutil::wornGadgets().paperMap, 1));
        link.pump();
        MinimapController* host = minimapOn(*link.host, 2);
        MinimapController* shown = minimapOn(link.shown(), 2);
        ASSERT_NE(host, nullptr);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(host->getBoundSlot(), std::optional<uint32_t>(1));
        EXPECT_EQ(host->getRemoteMap().getMapLevel(), Level::Paper);
        EXPECT_EQ(shown->getRemoteMap().getMapLevel(), Level::Paper);
        RemoteMap& map = shown->getRemoteMap();
        const std::vector<uint8_t> indices = {map.mapLevelOp.getIndex(),  map.tileOp.getIndex(),
                                              map.tileRangeOp.getIndex(), map.placePinOp.getIndex(),
                                              map.pinFlagOp.getIndex(),   map.pinColorOp.getIndex(),
                                              map.pinNameOp.getIndex(),   map.deletePinOp.getIndex()};
        EXPECT_EQ(indices, (std::vector<uint8_t>{2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_EQ(shown->getOperationCount(), 10u);
        // The host's pin operations act on the wearer's pins.
        map.placePinOp("camp", glm::ivec2(3, -4), RGBABytes{1, 2, 3, 255});
        link.pump();
        ASSERT_EQ(link.host->getMapPins().size(), 1u);
        EXPECT_EQ(link.host->getMapPins()[0].name, "camp");
    }
}

// A minimap attached for an item that is no navigation item says so in the
// error log and shows a map without a level.
TEST(MinimapControllerTest, AnItemThatIsNoNavigationItemIsLogged) {
    testutil::LogCapture log;
    ControllerLink link(true);
    Item* fake = itemRegistry.registerItem<testutil::GadgetItem>("test:fakeNav", "main:MinimapController");
    link.host->equipment().setStackInSlot(6, ItemStack(fake, 1));
    link.pump();
    ASSERT_NE(minimapOn(*link.host, 7), nullptr);
    ASSERT_NE(minimapOn(link.shown(), 7), nullptr);
    EXPECT_EQ(log.with("minimap"),
              std::vector<std::string>{"Attempted to open the minimap with non-nav item: test:fakeNav"});
    EXPECT_EQ(minimapOn(*link.host, 7)->getRemoteMap().getMapLevel(), Level::None);
    EXPECT_EQ(minimapOn(link.shown(), 7)->getRemoteMap().getMapLevel(), Level::None);
    link.host->detachAllControllers();
}

// In a world with chunks: the range the minimap asks for is loaded, and
// the channel's step sends each tile once its chunks are ready.
TEST(MinimapControllerTest, TheHostsStepSendsTheTilesOfTheAskedRange) {
    const bool ownsBlocks = !blockRegistry.isValidBlock("main:stone");
    if (ownsBlocks) blockRegistry.registerAllBlocks();
    controllerRegistry.registerAllControllers();
    testutil::TempDir dir;
    {
        testutil::KindWorld world(dir.file("minimap.kelmorvane"));
        ASSERT_TRUE(world.isReady());
        std::shared_ptr<Player> player = world.addPlayer();
        player->setPosition(testutil::at(0.5, 0.5, 1));
        player->equipment().setStackInSlot(0, ItemStack(testutil::wornGadgets().paperMap, 1));
        MinimapController* minimap = minimapOn(*player, 1);
        ASSERT_NE(minimap, nullptr);
        RemoteMap& map = minimap->getRemoteMap();
        std::vector<RemoteMap::TilePosition> sent;
        map.setTileUpdatedCallback([&](RemoteMap::TilePosition at, const RemoteMap::Tile&, cint<int>) {
            sent.push_back(at);
        });
        map.tileRangeOp({0xFFFFFFF0u, 0}, {16, 16});
        ControllerChannel& channel = *player->getControllerChannel(1);
        channel.update();
        ASSERT_EQ(map.getTiles().size(), 2u);
        for (const auto& [key, handle] : map.getTiles())
            for (const ChunkHandle& chunk : handle.getChunks())
                ASSERT_TRUE(testutil::awaitReady(std::shared_ptr<Chunk>(chunk)));
        channel.update();
        EXPECT_EQ(sent, (std::vector<RemoteMap::TilePosition>{{-16, 0}, {0, 0}}));
        channel.update();
        EXPECT_EQ(sent.size(), 2u) << "sent once";
        EXPECT_EQ(channel.getController(), minimap);
        player->detachAllControllers();
    }
    if (ownsBlocks) blockRegistry.shutdown();
}

} // namespace minimap_controller_test
