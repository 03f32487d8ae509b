// The map panel's controller and its remote map: the level and the pin
// edits over a server link and in single player, hostile arguments, the
// range requests the host accepts, and the tiles it builds from the chunks
// around the player's height.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "blocks/BlockRegistry.h"
#include "controllers/MapController.h"
#include "core/ClientServices.h"
#include "support/ChunkWait.h"
#include "support/ControllerLink.h"
#include "support/KindWorld.h"

namespace map_controller_test {

using testutil::ControllerLink;
using Level = IEquipment::MapLevel;
using Type = Protocol::MessageType;
using Bytes = std::vector<uint8_t>;
using Tile = RemoteMap::Tile;

MapController* mapOf(Player& player) {
    return dynamic_cast<MapController*>(player.getControllerChannel(0)->getController());
}

// The link with a paper map worn and the map opened by the client.
struct MapLink : ControllerLink {
    explicit MapLink(bool overServer) : ControllerLink(overServer) {
        host->equipment().setStackInSlot(2, ItemStack(testutil::playerItems().paperMap, 1));
        shown().onOpenMap();
        pump();
    }
    MapController& hostMap() { return *mapOf(*host); }
    MapController& shownMap() { return *mapOf(shown()); }
    // Messages with the player's pins (code 10) the host sent its client since the last call.
    size_t takePinMessages() {
        size_t count = 0;
        for (const testutil::NetMessage& m : takeHostSent()) {
            uint32_t code = 0;
            if (m.type == Type::EntityMessage && m.payload.size() >= 12) std::memcpy(&code, m.payload.data() + 8, 4);
            count += code == uint32_t(Player::MessageType::MapPins);
        }
        return count;
    }
};

TEST(MapControllerTest, TheLevelReachesTheClientAndTheOperationsFollowTheBuiltInOnes) {
    for (bool overServer : {false, true}) {
        MapLink link(overServer);
        ASSERT_NE(mapOf(*link.host), nullptr) << overServer;
        ASSERT_NE(mapOf(link.shown()), nullptr) << overServer;
        EXPECT_EQ(link.shownMap().getMapLevel(), Level::Paper) << overServer;
        EXPECT_EQ(link.hostMap().getMapLevel(), Level::Paper) << overServer;
        RemoteMap& map = link.shownMap().getRemoteMap();
        EXPECT_EQ(map.mapLevelOp.getIndex(), 2) << overServer;
        EXPECT_EQ(map.tileOp.getIndex(), 3);
        EXPECT_EQ(map.tileRangeOp.getIndex(), 4);
        EXPECT_EQ(map.placePinOp.getIndex(), 5);
        EXPECT_EQ(map.pinFlagOp.getIndex(), 6);
        EXPECT_EQ(map.pinColorOp.getIndex(), 7);
        EXPECT_EQ(map.pinNameOp.getIndex(), 8);
        EXPECT_EQ(map.deletePinOp.getIndex(), 9);
        EXPECT_EQ(link.shownMap().getOperationCount(), 10u);
    }
}

// Each edit from the client's map changes the host's pins, which come back
// to the client; an index past the pins changes and sends nothing.
TEST(MapControllerTest, PinEditsFromTheClientChangeTheHostsPins) {
    struct Pin {
        std::string name;
        int32_t x, y;
        bool flag;
        RGBABytes color;
    };
    struct Step {
        const char* what;
        std::function<void(RemoteMap&)> edit;
        std::vector<Pin> after;
        bool sent;
    };
    const RGBABytes red{200, 0, 0, 7}, green{0, 200, 0, 255}, blue{0, 0, 200, 0};
    const std::string longName(100, 'n');
    const std::vector<Pin> three = {{"a", 1, 2, true, red}, {"b", -3, 4, true, green}, {"c", 5, -6, true, blue}};
    const std::vector<Step> steps = {
        {"flag off", [](RemoteMap& m) { m.pinFlagOp(1, false); },
         {{"a", 1, 2, true, red}, {"b", -3, 4, false, green}, {"c", 5, -6, true, blue}}, true},
        {"flag on again", [](RemoteMap& m) { m.pinFlagOp(1, true); }, three, true},
        {"colour, alpha forced", [](RemoteMap& m) { m.pinColorOp(2, RGBABytes{10, 20, 30, 0}); },
         {{"a", 1, 2, true, red}, {"b", -3, 4, true, green}, {"c", 5, -6, true, RGBABytes{10, 20, 30, 255}}}, true},
        {"rename", [](RemoteMap& m) { m.pinNameOp(0, "home"); },
         {{"home", 1, 2, true, red}, {"b", -3, 4, true, green}, {"c", 5, -6, true, blue}}, true},
        {"rename, the name cut", [&](RemoteMap& m) { m.pinNameOp(0, longName); },
         {{std::string(Player::maxNameBytes, 'n'), 1, 2, true, red}, {"b", -3, 4, true, green}, {"c", 5, -6, true, blue}},
         true},
        {"delete the first: later pins move up", [](RemoteMap& m) { m.deletePinOp(0); },
         {{"b", -3, 4, true, green}, {"c", 5, -6, true, blue}}, true},
        {"delete the last", [](RemoteMap& m) { m.deletePinOp(2); }, {{"a", 1, 2, true, red}, {"b", -3, 4, true, green}},
         true},
        {"flag past the pins", [](RemoteMap& m) { m.pinFlagOp(3, false); }, three, false},
        {"colour past the pins", [](RemoteMap& m) { m.pinColorOp(3, RGBABytes{}); }, three, false},
        {"rename past the pins", [](RemoteMap& m) { m.pinNameOp(0xFFFFFFFF, "x"); }, three, false},
        {"delete past the pins", [](RemoteMap& m) { m.deletePinOp(3); }, three, false},
        {"delete the highest index", [](RemoteMap& m) { m.deletePinOp(0xFFFFFFFF); }, three, false},
    };
    for (bool overServer : {false, true}) {
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << step.what << (overServer ? ", over a server" : ", single player"));
            MapLink link(overServer);
            RemoteMap& map = link.shownMap().getRemoteMap();
            for (const Pin& pin : three) map.placePinOp(pin.name, glm::ivec2(pin.x, pin.y), pin.color);
            link.pump();
            // A placed pin keeps its colour as given, is shown and has its further bytes 0.
            ASSERT_EQ(link.host->getMapPins().size(), 3u);
            EXPECT_EQ(link.host->getMapPins()[0].color, red);
            EXPECT_EQ(link.host->getMapPins()[2].extra, (std::array<uint8_t, 4>{}));
            if (overServer) {
                EXPECT_EQ(link.takePinMessages(), 3u);
            }
            step.edit(map);
            link.pump();
            const std::vector<Player::MapPin>& pins = link.host->getMapPins();
            ASSERT_EQ(pins.size(), step.after.size());
            for (size_t i = 0; i < pins.size(); ++i) {
                EXPECT_EQ(pins[i].name, step.after[i].name) << i;
                EXPECT_EQ(pins[i].x, step.after[i].x) << i;
                EXPECT_EQ(pins[i].y, step.after[i].y) << i;
                EXPECT_EQ(pins[i].flag, step.after[i].flag) << i;
                EXPECT_EQ(pins[i].color, step.after[i].color) << i;
            }
            EXPECT_EQ(link.shown().getMapPins(), pins) << "the client's copy";
            if (overServer) {
                EXPECT_EQ(link.takePinMessages(), step.sent ? 1u : 0u);
            }
        }
    }
}

// Remote calls whose bytes do not decode run nothing: a name without its
// end, a short index, a level byte naming no level.
TEST(MapControllerTest, UndecodableArgumentsAreIgnored) {
    MapLink link(true);
    link.shownMap().getRemoteMap().placePinOp("home", glm::ivec2(0, 0), RGBABytes{});
    link.pump();
    link.takeHostSent();
    const struct {
        const char* what;
        uint8_t index;
        Bytes arguments;
    } toHost[] = {
        {"a place without the name's end", 5, {'h', 'o', 'm', 'e'}},
        {"a place cut in the colour", 5, {'x', 0, 1, 0, 0, 0, 2, 0, 0, 0, 9, 9}},
        {"a flag without its bool", 6, {0, 0, 0, 0}},
        {"a delete with a short index", 9, {0, 0}},
        {"a rename with a trailing byte", 8, {0, 0, 0, 0, 'x', 0, 7}},
    };
    Controller& host = link.hostMap();
    for (const auto& c : toHost) {
        host.dispatch(1000, c.index, c.arguments.data(), c.arguments.size());
        ASSERT_EQ(link.host->getMapPins().size(), 1u) << c.what;
        EXPECT_EQ(link.host->getMapPins()[0].name, "home") << c.what;
        EXPECT_TRUE(link.host->getMapPins()[0].flag) << c.what;
    }
    EXPECT_EQ(link.takePinMessages(), 0u);
    Controller& client = link.shownMap();
    for (uint8_t level : {4, 0xFF}) {
        client.dispatch(1000, 2, &level, 1);
        EXPECT_EQ(link.shownMap().getMapLevel(), Level::Paper) << int(level);
    }
    uint8_t cheat = 3;
    client.dispatch(1000, 2, &cheat, 1);
    EXPECT_EQ(link.shownMap().getMapLevel(), Level::Cheat);
}

// A tile built on the host arrives whole at the client's callback: 256
// cells, the corner as wrap-around integers and the window base.
TEST(MapControllerTest, TilesTravelToTheClientsCallback) {
    MapLink link(true);
    std::vector<std::tuple<RemoteMap::TilePosition, Tile, cint<int>>> received;
    link.shownMap().getRemoteMap().setTileUpdatedCallback(
        [&](RemoteMap::TilePosition at, const Tile& tile, cint<int> base) { received.emplace_back(at, tile, base); });
    Tile tile;
    for (size_t i = 0; i < tile.cells.size(); ++i) tile.cells[i] = {uint32_t(i * 7 + 1), int32_t(i) - 100};
    tile.cells[255].block = 0xFFFFFFFF;
    link.hostMap().getRemoteMap().tileOp(glm::uvec2(0xFFFFFFF0u, 32), tile, -12);
    link.pump();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(std::get<0>(received[0]), (RemoteMap::TilePosition{-16, 32}));
    EXPECT_EQ(std::get<1>(received[0]), tile);
    EXPECT_EQ(int(std::get<2>(received[0])), -12);
    // The call's arguments: 8 bytes of corner, 2048 of cells, 4 of base.
    std::vector<uint8_t> encoded;
    serializeInto(encoded, glm::uvec2(0, 0), tile, cint<int>(0));
    EXPECT_EQ(encoded.size(), 2060u);
    EXPECT_EQ(Tile::indexOf(0, 15), 0u);
    EXPECT_EQ(Tile::indexOf(15, 0), 255u);
    EXPECT_EQ(RemoteMap::key2coords(RemoteMap::coords2key(-16, 2147483632)), (RemoteMap::TilePosition{-16, 2147483632}));
    EXPECT_EQ(RemoteMap::coords2key(1, -1), 0x00000001FFFFFFFFull);
}

// The client takes a tile only whole and at a corner on the 16-block grid,
// as the host builds them: a call without its bytes (which would otherwise
// run as an all-zero tile at the origin), a byte short or over, or a corner
// off the grid reaches nothing.
TEST(MapControllerTest, TheClientTakesOnlyWholeTilesOnTheGrid) {
    MapLink link(true);
    size_t received = 0;
    link.shownMap().getRemoteMap().setTileUpdatedCallback(
        [&](RemoteMap::TilePosition, const Tile&, cint<int>) { ++received; });
    auto encoded = [](glm::uvec2 corner) {
        Bytes bytes;
        Tile tile;
        tile.cells[7] = {3, 12};
        serializeInto(bytes, corner, tile, cint<int>(4));
        return bytes;
    };
    const Bytes whole = encoded({16, 32});
    Bytes over = whole;
    over.push_back(0);
    const struct {
        const char* what;
        Bytes bytes;
        size_t taken;
    } cases[] = {
        {"no bytes", {}, 0},
        {"a byte short", Bytes(whole.begin(), whole.end() - 1), 0},
        {"a byte over", over, 0},
        {"a corner off the grid in x", encoded({8, 32}), 0},
        {"a corner off the grid in y", encoded({16, 33}), 0},
        {"whole, on the grid", whole, 1},
        {"on the grid at the ring's end", encoded({0xFFFFFFF0u, 0xFFFFFFE0u}), 1},
    };
    for (const auto& c : cases) {
        received = 0;
        link.shownMap().dispatch(1000, 3, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(received, c.taken) << c.what;
    }
}

// The map is busy, so that Escape leaves it open, while a popup of the
// client's GUI is open; without a GUI it never is.
TEST(MapControllerTest, BusyWhileAPopupIsOpen) {
    MapLink link(false);
    EXPECT_FALSE(link.hostMap().isBusy());
    static bool popupOpen = false;
    clientServices.anyPopupsOpen = [] { return popupOpen; };
    for (bool open : {true, false}) {
        popupOpen = open;
        EXPECT_EQ(link.hostMap().isBusy(), open);
        EXPECT_EQ(link.host->isGuiBusy(), open);
    }
    clientServices.anyPopupsOpen = nullptr;
}

// ---- Tiles built from a world's chunks ----

// A single-player world of stone below z = 0 with the map opened by a
// player standing at the given height; the tiles the map sends are kept.
class MapTiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The block catalogue, unless another test left it registered; the
        // item registry stays as the other tests of the folder keep it.
        ownsBlocks = !blockRegistry.isValidBlock("main:stone");
        if (ownsBlocks) blockRegistry.registerAllBlocks();
        controllerRegistry.registerAllControllers();
        world = std::make_unique<testutil::KindWorld>(dir.file("map.kelmorvane"));
        ASSERT_TRUE(world->isReady());
        player = world->addPlayer();
    }
    void TearDown() override {
        if (player) player->getControllerChannel(0)->detach();
        player.reset();
        world.reset();
        if (ownsBlocks) blockRegistry.shutdown();
    }
    RemoteMap& open(Level level, double z) {
        player->setPosition(testutil::at(0.5, 0.5, z));
        Controller& panel = player->getControllerChannel(0)->attach("main:MapController", player->takeStamp());
        auto& map = static_cast<MapController&>(panel);
        map.onConnect(level);
        map.getRemoteMap().setTileUpdatedCallback(
            [this](RemoteMap::TilePosition at, const Tile& tile, cint<int> base) { sent.push_back({at, tile, base}); });
        return map.getRemoteMap();
    }
    // The world's step of the panel.
    void step() { player->getControllerChannel(0)->update(); }
    // Waits for the chunks of every tile the map holds.
    bool awaitTiles(const RemoteMap& map) {
        for (const auto& [key, handle] : map.getTiles())
            for (const ChunkHandle& chunk : handle.getChunks())
                if (!testutil::awaitReady(std::shared_ptr<Chunk>(chunk))) return false;
        return true;
    }
    std::vector<RemoteMap::TilePosition> sentCorners() {
        std::vector<RemoteMap::TilePosition> corners;
        for (const Sent& s : sent) corners.push_back(s.at);
        return corners;
    }
    int id(const char* name) { return world->getBlockId(name); }

    struct Sent {
        RemoteMap::TilePosition at;
        Tile tile;
        cint<int> base;
    };
    testutil::TempDir dir;
    bool ownsBlocks = false;
    std::unique_ptr<testutil::KindWorld> world;
    std::shared_ptr<Player> player;
    std::vector<Sent> sent;
};

TEST_F(MapTiles, RangeRequestsTheHostRefuses) {
    RemoteMap& map = open(Level::Paper, 1);
    using R = std::pair<glm::uvec2, glm::uvec2>;
    const R none{{0, 0}, {0, 0}}, twoTiles{{0xFFFFFFF0u, 0}, {16, 16}}, wide{{1024, 0}, {2048, 16}};
    const struct {
        const char* what;
        R range;
        R accepted;   // the range afterwards
        size_t tiles; // in the table after a step
    } cases[] = {
        {"the starting range", none, none, 0},
        {"a corner off the grid", {{8, 0}, {40, 16}}, none, 0},
        {"an end off the grid", {{0, 0}, {32, 17}}, none, 0},
        {"1040 wide", {{0, 0}, {1040, 16}}, none, 0},
        {"1040 high", {{0xFFFFFFF0u, 0}, {0, 1040}}, none, 0},
        {"inverted", {{32, 0}, {0, 16}}, none, 0},
        {"2 x 1 tiles", twoTiles, twoTiles, 2},
        {"the same again", twoTiles, twoTiles, 2},
        {"exactly 1024 wide: a step's worth of its tiles", wide, wide, RemoteMap::tilesPerStep},
    };
    for (const auto& c : cases) {
        map.tileRangeOp(c.range.first, c.range.second);
        EXPECT_EQ(map.getRange(), c.accepted) << c.what;
        step();
        EXPECT_EQ(map.getTiles().size(), c.tiles) << c.what;
    }
}

// Tiles are sent once their chunks are ready, once per handle, and give
// their chunks back; a range moved by one tile keeps what stays inside and
// sends only the new one; a new height of the player rebuilds them all for
// the new window.
TEST_F(MapTiles, TilesAreSentOnceTheirChunksAreReady) {
    RemoteMap& map = open(Level::Paper, 1.75);
    EXPECT_EQ(int(map.getWindowBase()), -9);
    map.tileRangeOp({0xFFFFFFF0u, 0}, {16, 16});
    step();
    ASSERT_EQ(map.getTiles().size(), 2u);
    for (const auto& [key, handle] : map.getTiles()) {
        ASSERT_EQ(handle.getChunks().size(), 2u);
        EXPECT_EQ(int(handle.getChunks()[0]->getPosition().z), -16);
        EXPECT_EQ(int(handle.getChunks()[1]->getPosition().z), 0);
    }
    ASSERT_TRUE(awaitTiles(map));
    step();
    EXPECT_EQ(sentCorners(), (std::vector<RemoteMap::TilePosition>{{-16, 0}, {0, 0}})) << "in request order";
    EXPECT_TRUE(map.getPendingKeys().empty());
    for (const auto& [key, handle] : map.getTiles()) EXPECT_TRUE(handle.getChunks().empty());
    step();
    EXPECT_EQ(sent.size(), 2u) << "sent once";

    sent.clear();
    map.tileRangeOp({0, 0}, {32, 16});
    step();
    EXPECT_EQ(map.getTiles().size(), 2u);
    ASSERT_TRUE(awaitTiles(map));
    step();
    EXPECT_EQ(sentCorners(), (std::vector<RemoteMap::TilePosition>{{16, 0}}));

    sent.clear();
    player->setPosition(testutil::at(0.5, 0.5, 2.0));
    step();
    EXPECT_EQ(int(map.getWindowBase()), -8);
    ASSERT_TRUE(awaitTiles(map));
    step();
    EXPECT_EQ(sentCorners(), (std::vector<RemoteMap::TilePosition>{{0, 0}, {16, 0}}));
    for (const Sent& s : sent) EXPECT_EQ(int(s.base), -8);
}

// However large the range and however often it moves, the host asks for the
// chunks of a step's worth of tiles at a time and no more tiles wait for
// theirs than the bound; each tile built gives its chunks back, and a range
// moved far away drops the tiles waiting and starts over at its own first.
TEST_F(MapTiles, TheHostsTileWorkIsBoundedAndBuiltTilesHoldNoChunks) {
    RemoteMap& map = open(Level::Paper, 1);
    auto heldChunks = [&] {
        size_t held = 0;
        for (const auto& [key, handle] : map.getTiles()) held += handle.getChunks().size();
        return held;
    };
    map.tileRangeOp({0, 0}, {256, 256});
    step();
    EXPECT_EQ(map.getTiles().size(), RemoteMap::tilesPerStep);
    for (int k = 0; k < 4000 && sent.size() < 256; ++k) {
        ASSERT_LE(map.getPendingKeys().size(), RemoteMap::maxTilesWaiting);
        ASSERT_LE(heldChunks(), 2 * RemoteMap::maxTilesWaiting);
        const size_t before = sent.size();
        step();
        ASSERT_LE(sent.size() - before, RemoteMap::tilesPerStep);
        if (sent.size() == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(sent.size(), 256u);
    EXPECT_EQ(map.getTiles().size(), 256u);
    EXPECT_EQ(heldChunks(), 0u);

    map.tileRangeOp({0x40000000u, 0}, {0x40000000u + 1024, 1024});
    step();
    map.tileRangeOp({0x50000000u, 0}, {0x50000000u + 1024, 1024});
    step();
    EXPECT_EQ(map.getTiles().size(), RemoteMap::tilesPerStep);
    EXPECT_LE(heldChunks(), 2 * RemoteMap::tilesPerStep);
    // The first tiles of the new range's first row.
    for (const auto& [key, handle] : map.getTiles()) {
        EXPECT_EQ(int(handle.getPosition().y), 0);
        EXPECT_LT(uint32_t(int(handle.getPosition().x)) - 0x50000000u, 16 * RemoteMap::tilesPerStep);
    }
}

// Tiles whose chunks never come wait in the order asked for, a step's
// worth (16) more each step, until 64 wait; then no more are asked for.
TEST_F(MapTiles, AtMostSixtyFourTilesWaitForTheirChunks) {
    world->holdOtherChunks();
    RemoteMap& map = open(Level::Paper, 1);
    map.tileRangeOp({0x40000000u, 0}, {0x40000000u + 1024, 1024});
    const size_t waiting[] = {16, 32, 48, 64, 64, 64, 64, 64};
    for (size_t k = 0; k < std::size(waiting); ++k) {
        step();
        EXPECT_EQ(map.getPendingKeys().size(), waiting[k]) << "step " << k;
        EXPECT_EQ(map.getTiles().size(), waiting[k]) << "step " << k;
    }
    EXPECT_TRUE(sent.empty());
    // The first 64 of the range's first row.
    for (uint64_t key : map.getPendingKeys()) {
        EXPECT_EQ(int(RemoteMap::key2coords(key).y), 0);
        EXPECT_LT(uint32_t(int(RemoteMap::key2coords(key).x)) - 0x40000000u, 16u * 64);
    }
}

// Each column gets the highest non-air block of the window, the block
// withheld below the paper map, and (0, 0) with nothing in the window.
TEST_F(MapTiles, ATileHoldsTheHighestBlockOfEachColumnInTheWindow) {
    const struct {
        const char* what;
        Level level;
        double z;  // the player's height: the window is [floor(z) - 10, floor(z) + 10)
        bool blocks;
    } cases[] = {
        {"paper map, ground in the window", Level::Paper, 1.5, true},
        {"cheat map", Level::Cheat, 1.5, true},
        {"carved map: no block kinds", Level::Carved, 1.5, false},
        {"window above the ground: air columns are (0, 0)", Level::Paper, 11, true},
        {"window ending below the glass", Level::Paper, -9.5, true},
    };
    // Placed blocks in the tile at (0, 0): glass on the ground, a taller
    // column of dirt, and one block above the window of the lower cases.
    world->set({3, 5, 0}, "main:glass");
    for (int z = 0; z < 6; ++z) world->set({15, 0, z}, "main:dirt");
    world->set({0, 15, 12}, "main:glass");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        RemoteMap& map = open(c.level, c.z);
        cint<int> base = map.getWindowBase();
        map.tileRangeOp({0, 0}, {16, 16});
        step();
        ASSERT_TRUE(awaitTiles(map));
        step();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].base, base);
        // Every column, computed from what was placed.
        auto blockAt = [&](int lx, int ly, int z) {
            if (z < 0) return id("main:stone");
            if (lx == 3 && ly == 5 && z == 0) return id("main:glass");
            if (lx == 15 && ly == 0 && z < 6) return id("main:dirt");
            if (lx == 0 && ly == 15 && z == 12) return id("main:glass");
            return 0;
        };
        auto expected = [&](int lx, int ly) -> RemoteMap::Cell {
            RemoteMap::Cell cell;
            for (int z = int(base); z < int(base) + 20; ++z)
                if (int block = blockAt(lx, ly, z)) cell = {c.blocks ? uint32_t(block) : 0xFFFFFFFFu, z};
            return cell;
        };
        for (int ly = 0; ly < 16; ++ly)
            for (int lx = 0; lx < 16; ++lx) {
                const RemoteMap::Cell& cell = sent[0].tile.cells[Tile::indexOf(lx, ly)];
                RemoteMap::Cell want = expected(lx, ly);
                EXPECT_EQ(cell.block, want.block) << lx << ", " << ly;
                EXPECT_EQ(cell.height, want.height) << lx << ", " << ly;
            }
    }
}

// A window whose bottom lies in the top three layers of a chunk spans three
// chunks; a tile whose chunk is not ready yet waits for it.
TEST_F(MapTiles, AWindowOverThreeChunksWaitsForAllOfThem) {
    world->holdOtherChunks();
    // Floored z 7: the window is [-3, 17), in the chunks from -16, 0 and 16.
    RemoteMap& map = open(Level::Paper, 7.5);
    map.tileRangeOp({0, 0}, {16, 16});
    step();
    ASSERT_EQ(map.getTiles().size(), 1u);
    const RemoteMap::MapTileHandle& handle = map.getTiles().begin()->second;
    ASSERT_EQ(handle.getChunks().size(), 3u);
    EXPECT_EQ(int(handle.getChunks()[2]->getPosition().z), 16);
    for (int k = 0; k < 3; ++k) step();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(map.getPendingKeys().size(), 1u);
    world->releaseOtherChunks();
    ASSERT_TRUE(awaitTiles(map));
    world->set({2, 2, 16}, "main:glass");
    world->set({4, 4, 17}, "main:glass");
    step();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].tile.cells[Tile::indexOf(2, 2)], (RemoteMap::Cell{uint32_t(id("main:glass")), 16}));
    EXPECT_EQ(sent[0].tile.cells[Tile::indexOf(4, 4)], (RemoteMap::Cell{uint32_t(id("main:stone")), -1}))
        << "above the window";
}

} // namespace map_controller_test
