// The map in a real window (Xvfb, lavapipe, the validation layer on), driven
// by X key, pointer and button events through the client's own loop: in a
// small survival world the map key opens the map, whose tiles show the
// colours of their columns' top blocks, and a pin placed with the map's
// tools shows on the map and stays in the player's record after the world
// is saved and opened again. Also the longest frame while a whole range of
// tiles arrives at once (written to the test's log).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "World/Chunk.h"
#include "net/ClientLogin.h"
#include "net/PasswordAuthenticator.h"
#include "net/RemoteWorld.h"
#include "storage/AtomicDataStore.h"
#include "blocks/Block.h"
#include "content/FluidRegistry.h"
#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "controllers/MapController.h"
#include "core/Async.h"
#include "core/Log.h"
#include "entities/EntityRegistry.h"
#include "entities/Player.h"
#include "gui/ControllerViews.h"
#include "gui/GuiControllerView.h"
#include "gui/Layout.h"
#include "gui/widgets/IconToggle.h"
#include "gui/widgets/MapView.h"
#include "ingame/MapPanTool.h"
#include "ingame/MapPinTool.h"
#include "items/ItemRegistry.h"
#include "net/SinglePlayerWorld.h"
#include "render/Material.h"
#include "render/world/ChunkWindow.h"
#include "screens/WorldDisplay.h"
#include "support/ChunkWait.h"
#include "support/EntityFixtures.h"
#include "support/ServerProcess.h"
#include "support/ToolWorld.h"
#include "support/WorldClosing.h"
#include "support/WorldgenFixtures.h"
#include "support/client/MapScreenTest.h"
#include "support/client/WidgetTree.h"
#include "support/client/WidgetWindowTest.h"
#include "worldgen/SurvivalWorldGenerator.h"
#include "worldgen/TerrainGenerator.h"
#include "worldgen/WorldTypeRegistry.h"
// Last: it brings X11's macros.
#define Font XlibFont
#include "support/client/ClientWindow.h"
#undef Font

namespace map_window_test {

using testutil::widgetsOf;

class MapWindowTest : public testutil::WidgetWindowTest {
protected:
    void SetUp() override {
        static bool poolStarted = (initAsync(), true);
        (void)poolStarted;
        WidgetWindowTest::SetUp();
        if (HasFatalFailure()) return;
        worldTypeRegistry.registerAllWorldTypes();
        ownFluids = fluidRegistry.getTotalFluids() == 0;
        if (ownFluids) fluidRegistry.registerAllFluids();
        ownItems = itemRegistry.getItemByName("main:paperMap") == nullptr;
        if (ownItems) itemRegistry.registerAllItems();
        entityRegistry.registerAllEntities();
        controllerRegistry.registerAllControllers();
        ControllerViews::registerAll();
        loadMaterials({&Material::ondrelAvatar, &Material::spawnPoint, &Material::crosshair, &Material::mapPinTop,
                       &Material::mapPinBottom, &Material::mapPanTool, &Material::mapPin, &Material::paperMap,
                       &Material::trash, &Material::accept});
        plain = screen;
    }
    void TearDown() override {
        leave();
        if (ownItems) itemRegistry.shutdown();
        if (ownFluids) fluidRegistry.shutdown();
        worldTypeRegistry.shutdown();
        WidgetWindowTest::TearDown();
    }

    // The in-game screen of the world's player takes the window.
    void play(std::shared_ptr<World> world, std::shared_ptr<Player> player) {
        Display::navPush<WorldDisplay>(world, player);
        game = std::static_pointer_cast<WorldDisplay>(Display::getCurrent());
        screen = game;
        shownPlayer = player;
        // The world's step of the player's panels, as the in-game screen's fixed update does.
        afterPass = [player] {
            for (uint8_t id = 0; id < Player::numControllerChannels; ++id) player->getControllerChannel(id)->update();
        };
    }
    // Back to the plain screen; the in-game screen lets go of its world.
    void leave() {
        afterPass = nullptr;
        std::shared_ptr<World> world = game ? game->getWorld() : nullptr;
        if (game) {
            if (context) context->getDevice()->waitIdle();
            // As the in-game screen's quit does: its window, which the world
            // keeps, lets go of the chunks round the player.
            if (ChunkWindow* window = game->getChunkWindow()) window->purge();
            Display::navStack.pop_back();
            game.reset();
            screen = plain;
        }
        // The maps' tiles let go of their chunks while the world is there.
        if (shownPlayer) shownPlayer->detachAllControllers();
        shownPlayer.reset();
        world.reset();
    }
    MapController* openMap() {
        return dynamic_cast<MapController*>(shownPlayer->getControllerChannel(0)->getController());
    }
    MapView* shownView() {
        if (!game || !game->getWidget()) return nullptr;
        std::vector<MapView*> views = widgetsOf<MapView>(*game->getWidget());
        return views.empty() ? nullptr : views[0];
    }
    // Every block of the world's table in a colour of its own, as the
    // client's loading gives them from their icons.
    static void colourBlocks(World& world) {
        for (size_t id = 0; id < world.getBlockTable().size(); ++id) {
            const float k = float(id);
            testutil::BlockMapColor::set(world.getBlockById(int(id)),
                                         glm::vec4(std::fmod(0.37f * k, 1.0f), std::fmod(0.61f * k + 0.2f, 1.0f),
                                                   std::fmod(0.13f * k + 0.5f, 1.0f), 1.0f));
        }
    }

    bool ownFluids = false, ownItems = false;
    std::shared_ptr<WidgetDisplay> plain;
    std::shared_ptr<WorldDisplay> game;
    std::shared_ptr<Player> shownPlayer;
    testutil::TempDir folder;
    testutil::ScopedBlockNames blocks{{}};
};

// The map key opens the map over a survival world: each tile shown is the
// colour of the top block of each of its columns in the height window,
// also on the screen. The pin tool's toggle, a click on the map, a typed
// name and Return place a pin there, which the map then shows; the world,
// saved and opened again, still has the pin in its player's record.
TEST_F(MapWindowTest, TheMapKeyShowsTheTopBlocksAndAPinPlacedWithTheToolsIsKept) {
    ASSERT_EQ(testutil::toolWorld(folder.path(), "map.kelmorvane", {"main:survival", "7"}), 0);
    const std::string path = folder.file("map.kelmorvane");
    glm::ivec2 pinAt(0, 0);
    {
        auto world = std::make_shared<SinglePlayerWorld>(path);
        ASSERT_EQ(world->getFatalError(), "");
        std::shared_ptr<Player> player = world->getThePlayer();
        colourBlocks(*world);
        const int top = SurvivalWorldGenerator(*world, 7).getTerrain().getTopZ(0, 0);
        player->setPosition(testutil::at(0.5, 0.5, top + 1));
        player->equipment().setStackInSlot(0, ItemStack(itemRegistry.getItemByName("main:paperMap"), 1));
        play(world, player);

        pressKey(XK_m);
        ASSERT_TRUE(passUntil([&] { return openMap() && openMap()->getMapLevel() == IEquipment::MapLevel::Paper; }));
        ASSERT_TRUE(passUntil([&] { return dynamic_cast<GuiControllerView*>(game->getWidget()) != nullptr; }));
        // The tiles of the range shown, as their chunks come.
        MapView* view = nullptr;
        ASSERT_TRUE(passUntil([&] {
            view = shownView();
            return view && view->getPendingTileCount() == 0 &&
                   view->getTiles().size() ==
                       size_t(int(view->getRequestedMax().x - view->getRequestedMin().x) / 16 *
                              (int(view->getRequestedMax().y - view->getRequestedMin().y) / 16));
        })) << "tiles shown: " << (view ? view->getTiles().size() : 0);

        // Every column of every tile against the world.
        const cint<int> base = openMap()->getRemoteMap().getWindowBase();
        size_t columns = 0, mismatched = 0;
        for (const auto& [key, material] : view->getTiles()) {
            const RemoteMap::TilePosition corner = RemoteMap::key2coords(key);
            const std::vector<uint8_t>& pixels = material->getPixels();
            ASSERT_EQ(pixels.size(), 16u * 16u * 4u);
            for (int ly = 0; ly < 16; ++ly)
                for (int lx = 0; lx < 16; ++lx) {
                    glm::vec4 color = world->getBlockById(0).getMapColor();
                    int height = 0;
                    for (int z = int(base) + 19; z >= int(base); --z) {
                        const World::Position at(corner.x + lx, corner.y + ly, z);
                        ChunkHandle chunk = world->requestChunk(at);
                        ASSERT_TRUE(testutil::awaitReady(chunk));
                        if (chunk->getBlockAndMeta({lx, ly, z & 15}).first != 0) {
                            color = world->getBlockAt(at)->getMapColor();
                            height = z;
                            break;
                        }
                    }
                    const RGBABytes want = MapView::cellColor(color, height, base);
                    const size_t i = RemoteMap::Tile::indexOf(lx, ly) * 4;
                    ++columns;
                    mismatched += RGBABytes{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]} != want;
                }
        }
        EXPECT_EQ(mismatched, 0u) << "of " << columns << " columns";

        // On the screen: a pixel near the map's top-left corner, away from
        // the marks, shows its column's colour. The view laid out by a drawn
        // frame may ask for more tiles: that column's tile is there first.
        const glm::ivec2 column(10, 10);
        ASSERT_TRUE(passUntil([&] {
            view = shownView();
            if (!view) return false;
            const MapView::MapPosition at =
                view->viewOffset + MapView::MapPosition(column.x, view->getCurrentSize().y - column.y - 2);
            return view->getTiles().count(RemoteMap::coords2key(at.x & ~15, at.y & ~15)) != 0;
        }));
        const testutil::Pixels shot = screenshot();
        ASSERT_GT(shot.width, 0u);
        view = shownView();
        ASSERT_NE(view, nullptr);
        const MapView::MapPosition mapAt = view->viewOffset + MapView::MapPosition(column.x, view->getCurrentSize().y - column.y - 2);
        const std::shared_ptr<Material>& tile = view->getTiles().at(RemoteMap::coords2key(mapAt.x & ~15, mapAt.y & ~15));
        const size_t i = RemoteMap::Tile::indexOf(int(mapAt.x) & 15, int(mapAt.y) & 15) * 4;
        const std::array<uint8_t, 4> drawn = guiPixel(shot, view->absPos.x + column.x, view->absPos.y + column.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(int(drawn[size_t(c)]), int(tile->getPixels()[i + size_t(c)]), 2) << "channel " << c;

        // The pin tool, a click on the map, a name and Return.
        std::vector<IconToggle<MapTool*>*> toggles = widgetsOf<IconToggle<MapTool*>>(*game->getWidget());
        ASSERT_EQ(toggles.size(), 2u);
        ASSERT_TRUE(clickAt(testutil::middleOf(*toggles[1]), [&] { return toggles[1]->getTarget() && *toggles[1]->getTarget() == &MapPinTool::instance; }));
        const glm::ivec2 click = view->absPos + glm::ivec2(12, 20);
        ASSERT_TRUE(clickAt(click, [] { return Widget::anyPopupsOpen(); }));
        EXPECT_TRUE(openMap()->isBusy());
        pinAt = glm::ivec2(int(view->viewOffset.x) + 12, int(view->viewOffset.y) + view->getCurrentSize().y - 1 - 20);
        typeText("camp");
        pressKey(XK_Return);
        ASSERT_TRUE(passUntil([&] { return player->getMapPins().size() == 1; }));
        EXPECT_FALSE(Widget::anyPopupsOpen());
        EXPECT_EQ(player->getMapPins()[0].name, "camp");
        EXPECT_EQ(glm::ivec2(player->getMapPins()[0].x, player->getMapPins()[0].y), pinAt);
        ASSERT_TRUE(passUntil([&] { return placeOf(layout(), Material::mapPinTop).has_value(); }))
            << "the pin is not on the map";

        leave();
        world->update(); // the player's record is staged after its step
        player.reset();  // its view holds the chunks around it
        testutil::closeAndPurge(*world);
    }
    auto again = std::make_shared<SinglePlayerWorld>(path);
    ASSERT_EQ(again->getFatalError(), "");
    const std::vector<Player::MapPin>& pins = again->getThePlayer()->getMapPins();
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].name, "camp");
    EXPECT_EQ(glm::ivec2(pins[0].x, pins[0].y), pinAt);
    EXPECT_TRUE(pins[0].flag);
    testutil::closeAndPurge(*again);
}

// Over a real server link: a client logged in to the dedicated server of a
// survival world presses the map key; the map opens on the client's side of
// the link, and the tiles the server builds arrive, the player's column in
// the colour of its top block as the client's own chunk has it.
TEST_F(MapWindowTest, OverAServerTheMapShowsTheServersTiles) {
    const std::string serverDir = folder.path().string();
    std::filesystem::create_directories(serverDir + "/server");
    ASSERT_EQ(testutil::toolWorld(serverDir, "server/world.kelmorvane", {"main:survival", "7"}), 0);
    const std::string worldPath = serverDir + "/server/world.kelmorvane";
    int top = 0;
    {
        LocalWorld reading(worldPath);
        ASSERT_EQ(reading.getFatalError(), "");
        top = SurvivalWorldGenerator(reading, 7).getTerrain().getTopZ(0, 0);
        reading.beginClosing();
        reading.close();
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    }
    testutil::ProcessResult init =
        testutil::runProgramWithInput("kelmorvane-server", {"--init"}, serverDir, "alice\nsecret\nsecret\n");
    ASSERT_EQ(init.exitCode, 0) << init.out;
    testutil::ReservedLoopbackPort reserved;
    testutil::writeFile(serverDir + "/kelmorvane-server.conf",
                        "serverPort=" + std::to_string(reserved.get()) +
                            "\nhorizontalViewDistance=2\nverticalViewDistance=2\n");
    {
        // Alice stands on the ground wearing a paper map.
        AtomicDataStore store;
        ASSERT_TRUE(store.open(worldPath)) << store.getError();
        std::vector<uint8_t> record;
        RemoteWorld scratch(RemoteWorld::ConnectionData{1, "alice", {}}, [](Protocol::MessageType, std::vector<uint8_t>) {});
        Player alice(scratch, "main:player", 1, "alice");
        alice.setPosition(testutil::at(0.5, 0.5, top + 1));
        alice.equipment().setStackInSlot(0, ItemStack(itemRegistry.getItemByName("main:paperMap"), 1));
        alice.serializeState(record);
        ASSERT_TRUE(store.update({{"players/alice.dat", record}}, 0).empty());
    }
    testutil::ServerProcess server(serverDir);
    ASSERT_TRUE(server.waitForLog("World initialization complete.")) << server.log();
    PasswordAuthenticator authenticator("alice", "secret");
    LoginOutcome outcome = connectToServer("127.0.0.1:" + std::to_string(reserved.get()), authenticator);
    ASSERT_EQ(outcome.kind, LoginOutcome::Kind::Connected) << outcome.text;
    auto client = std::make_shared<RemoteWorld>(outcome.connection);
    std::shared_ptr<Player> alice = client->getOurPlayer();
    colourBlocks(*client);
    play(client, alice);
    afterPass = nullptr; // the server steps the panels

    pressKey(XK_m);
    ASSERT_TRUE(passUntil([&] { return openMap() && openMap()->getMapLevel() == IEquipment::MapLevel::Paper; }));
    EXPECT_FALSE(openMap()->getWorld().isLocal());
    const World::Position column(0, 0, 0);
    MapView* view = nullptr;
    const std::shared_ptr<Material>* tile = nullptr;
    ASSERT_TRUE(passUntil([&] {
        view = shownView();
        if (!view) return false;
        auto found = view->getTiles().find(RemoteMap::coords2key(0, 0));
        tile = found == view->getTiles().end() ? nullptr : &found->second;
        return tile && client->getBlockAt({0, 0, top}) != nullptr;
    })) << "tiles shown: " << (view ? view->getTiles().size() : 0);
    EXPECT_GT(view->getTiles().size(), 1u);
    // The window is [floor(z) - 10, floor(z) + 10) of the player's height on the server.
    const int base = int(std::floor(double(alice->getPosition().z))) - 10;
    glm::vec4 color = client->getBlockById(0).getMapColor();
    int height = 0;
    for (int z = base + 19; z >= base; --z)
        if (Block* block = client->getBlockAt({0, 0, z}); block && block->getName() != "main:air") {
            color = block->getMapColor();
            height = z;
            break;
        }
    EXPECT_GE(height, top - 1) << "the column's top is not in the window";
    const std::vector<uint8_t>& pixels = (*tile)->getPixels();
    const size_t i = RemoteMap::Tile::indexOf(0, 0) * 4;
    EXPECT_EQ((RGBABytes{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]}), MapView::cellColor(color, height, base));

    // Closing the map tells the server, which stops sending; what it sent
    // before arrives while the player is still there.
    leave();
    const auto drained = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < drained) {
        client->fastUpdate();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    client->beginClosing();
    client->close();
    alice.reset();
    client.reset();
    EXPECT_EQ(server.stop(), 0);
}

// A view given 1008 x 1008 GUI pixels whatever its parent has.
class Oversized : public Layout {
public:
    explicit Oversized(Widget* child) : Layout(child) {}
    glm::ivec2 getMinSize() override { return {0, 0}; }
    void layout() override { children.back().widget->onResize({1008, 1008}); }
};

// The whole 1024 x 1024 range of a view arrives in one burst, as a server
// sends the tiles of loaded chunks; the tiles are built a few per frame.
// The longest pass of the client's loop in the ten seconds after the burst
// is written to the log (no bound is asserted: speed belongs to benchmarks).
TEST_F(MapWindowTest, AWholeRangeArrivingAtOnceIsBuiltAFewTilesAFrame) {
    auto world = std::make_shared<testutil::EntityWorld>();
    std::shared_ptr<Player> player = world->addPlayer();
    player->setHudVisible(false);
    play(world, player);
    // A map of its own, on a channel the screen shows no panel of.
    auto& map = static_cast<MapController&>(
        player->getControllerChannel(7)->attach("main:MapController", player->takeStamp()));
    map.onConnect(IEquipment::MapLevel::Paper);
    MapTool* tool = &MapPanTool::instance;
    auto* view = new MapView(*game, map.getRemoteMap(), *player, tool);
    game->setWidget(new Oversized(view));
    ASSERT_TRUE(passUntil([&] { return view->getRequestedMin() != view->getRequestedMax(); }));
    const MapView::MapPosition min = view->getRequestedMin(), max = view->getRequestedMax();
    ASSERT_EQ(int(max.x - min.x), 1024);
    ASSERT_EQ(int(max.y - min.y), 1024);
    RemoteMap::Tile tile;
    for (size_t i = 0; i < tile.cells.size(); ++i) tile.cells[i] = {uint32_t(i % 3), int32_t(i % 20)};
    for (int y = int(min.y); y < int(max.y); y += 16)
        for (int x = int(min.x); x < int(max.x); x += 16)
            map.getRemoteMap().tileOp(glm::uvec2(uint32_t(x), uint32_t(y)), tile, 0);
    ASSERT_EQ(view->getPendingTileCount(), 4096u);
    // Ten seconds of the client's loop from the burst on.
    double longest = 0;
    int passes = 0;
    auto last = std::chrono::steady_clock::now();
    const auto until = last + std::chrono::seconds(10);
    ASSERT_TRUE(passUntil([&] {
        const auto now = std::chrono::steady_clock::now();
        if (passes++ > 0) longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        return now > until || view->getPendingTileCount() == 0;
    }));
    const size_t built = view->getTiles().size();
    EXPECT_GT(built, 0u);
    EXPECT_EQ(built + view->getPendingTileCount(), 4096u) << "every tile is built or waits";
    const std::string figure =
        formatString("4096 tiles arriving at once: $+ built over $+ passes of the loop, the longest pass $+ ms", built,
                     passes, longest);
    Log::info(figure);
    std::cout << figure << std::endl;
}

} // namespace map_window_test

#include "support/client/EndX11Macros.h"
