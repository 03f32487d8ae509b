// The map view over a client's map: where it looks and which tiles it asks
// for, the tiles it keeps and draws with their colours, the marks over them,
// and tiles arriving in a burst.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/KelmorvaneSession.h"
#include "gui/widgets/MapView.h"
#include "ingame/MapPanTool.h"
#include "render/Font.h"
#include "support/EntityFixtures.h"
#include "support/client/MapScreenTest.h"

namespace map_view_test {

using Tile = RemoteMap::Tile;
using Rect = testutil::GuiRecorder::Rect;

class MapViewTest : public testutil::MapScreenTest {
protected:
    void SetUp() override {
        MapScreenTest::SetUp();
        if (HasFatalFailure()) return;
        link.shown().setPosition(testutil::at(10.7, -3.2, 5));
        view = std::make_unique<MapView>(*display, shownMap()->getRemoteMap(), link.shown(), tool);
    }
    void TearDown() override {
        view.reset();
        MapScreenTest::TearDown();
    }
    // Draws the view as a root of that size, then the frame's tool tip.
    void draw(glm::ivec2 size = {100, 60}) {
        drawRoot(*view, size);
        painter.drawToolTip(0, 0);
    }
    std::vector<Rect> drawnWith(const Material& material) const {
        std::vector<Rect> found;
        for (const Rect& rect : recorder.rects)
            if (rect.material == &material) found.push_back(rect);
        return found;
    }
    std::vector<std::string> tipLines() const {
        std::vector<std::string> lines;
        for (const auto& text : recorder.texts(Font::generic)) lines.push_back(text.text);
        return lines;
    }
    // The tile table of the host's map: the range it accepted.
    size_t hostTiles() {
        auto [from, to] = hostMap().getRemoteMap().getRange();
        return size_t((to.x - from.x) / 16) * ((to.y - from.y) / 16);
    }
    const Material* tileAt(int x, int y) const {
        auto found = view->getTiles().find(RemoteMap::coords2key(x, y));
        return found == view->getTiles().end() ? nullptr : found->second.get();
    }

    MapTool* tool = &MapPanTool::instance;
    std::unique_ptr<MapView> view;
};

// Tracking puts the player's block in the middle: a 100 x 60 view of a
// player at (10.7, -3.2) starts at (-40, -34) and shows the tiles from
// (-48, -48) to (64, 32), which it asks of the host once; panning within
// the same tiles asks nothing, crossing a tile edge asks again.
TEST_F(MapViewTest, TheViewAsksTheHostForTheTilesItShows) {
    view->withPlayerTracking();
    draw();
    EXPECT_EQ(view->viewOffset, MapView::MapPosition(-40, -34));
    EXPECT_EQ(view->getRequestedMin(), MapView::MapPosition(-48, -48));
    EXPECT_EQ(view->getRequestedMax(), MapView::MapPosition(64, 32));
    link.pump();
    EXPECT_EQ(hostTiles(), 7u * 5u);
    draw();
    EXPECT_TRUE(link.toServer.empty()) << "the same range again";

    // Without tracking the view stays where the tools put it.
    auto fixed = std::make_unique<MapView>(*display, shownMap()->getRemoteMap(), link.shown(), tool);
    view = std::move(fixed);
    draw();
    EXPECT_EQ(view->viewOffset, MapView::MapPosition(-40, -34)) << "centred before its first request";
    link.pump();
    const struct {
        int dx, dy;
        bool asks;
    } moves[] = {{1, 0, false}, {0, 1, false}, {8, 0, true}, {0, -20, true}, {0, 0, false}};
    for (const auto& move : moves) {
        view->viewOffset += MapView::MapPosition(move.dx, move.dy);
        draw();
        EXPECT_EQ(!link.toServer.empty(), move.asks) << move.dx << ", " << move.dy;
        link.pump();
    }
}

// Tiles of the range shown are kept and drawn at their place; a tile from
// outside it is dropped, and so is one that scrolls out.
TEST_F(MapViewTest, OnlyTilesOfTheRangeShownAreKeptAndDrawn) {
    view->withPlayerTracking();
    draw();
    Tile tile;
    for (glm::ivec2 corner : {glm::ivec2(-48, -48), glm::ivec2(48, 16), glm::ivec2(64, 16), glm::ivec2(-64, 0)})
        sendTile(corner, tile, 0);
    // A draw builds arrived tiles for a few milliseconds, at least one: a slow machine may need more.
    for (int draws = 0; draws == 0 || (view->getPendingTileCount() > 0 && draws < 10); ++draws) draw();
    ASSERT_EQ(view->getTiles().size(), 2u);
    ASSERT_NE(tileAt(-48, -48), nullptr);
    ASSERT_NE(tileAt(48, 16), nullptr);
    // Corner (tx, ty) at (tx - offset.x, h + offset.y - ty - 17) of the 100 x 60 view at (-40, -34).
    std::vector<Rect> west = drawnWith(*tileAt(-48, -48)), east = drawnWith(*tileAt(48, 16));
    ASSERT_EQ(west.size(), 1u);
    ASSERT_EQ(east.size(), 1u);
    EXPECT_EQ(west[0].position, glm::ivec2(-8, 57));
    EXPECT_EQ(east[0].position, glm::ivec2(88, -7));
    EXPECT_EQ(west[0].size, glm::ivec2(16, 16));

    link.shown().setPosition(testutil::at(40.5, -3.2, 5));
    draw();
    EXPECT_EQ(view->getTiles().size(), 1u) << "the western tile scrolled out";
    EXPECT_NE(tileAt(48, 16), nullptr);
}

// A cell is its block's map colour (orange for a withheld block) shaded
// from 0.2 at the window's base to 1 at 19 above it; heights outside the
// window take the nearest end.
TEST_F(MapViewTest, ATilesPixelsAreItsColumnsShadedByHeight) {
    const glm::vec4 orange(1.0f, 0.5f, 0.1f, 1.0f);
    const struct {
        glm::vec4 base;
        int height, reference;
        RGBABytes color;
    } cells[] = {
        {orange, 59, 40, {255, 127, 25, 255}},
        {orange, 40, 40, {51, 25, 5, 255}},
        {glm::vec4(0.5f, 1.0f, 0.0f, 0.5f), 49, 40, {73, 147, 0, 127}},
        {orange, 0, 40, {51, 25, 5, 255}},
        {orange, 500, 40, {255, 127, 25, 255}},
        {orange, -2147483647, 2147483600, {255, 127, 25, 255}},  // 49 above, on the ring
    };
    for (const auto& c : cells) EXPECT_EQ(MapView::cellColor(c.base, c.height, c.reference), c.color) << c.height;

    // Built from a received tile: the block's own colour, and a withheld one orange.
    const int stone = link.client->getBlockId("main:stone");
    ASSERT_EQ(stone, 1);
    const glm::vec4 stoneColor(0.2f, 0.4f, 0.6f, 1.0f);
    testutil::BlockMapColor::set(link.client->getBlockById(stone), stoneColor);
    view->withPlayerTracking();
    draw();
    Tile tile;
    tile.cells[Tile::indexOf(0, 15)] = {uint32_t(stone), 29};
    tile.cells[Tile::indexOf(15, 0)] = {0xFFFFFFFFu, 10};
    sendTile({0, 0}, tile, 10);
    draw();
    ASSERT_NE(tileAt(0, 0), nullptr);
    const std::vector<uint8_t>& pixels = tileAt(0, 0)->getPixels();
    ASSERT_EQ(pixels.size(), 16u * 16u * 4u);
    auto pixel = [&](size_t i) { return RGBABytes{pixels[4 * i], pixels[4 * i + 1], pixels[4 * i + 2], pixels[4 * i + 3]}; };
    EXPECT_EQ(pixel(0), MapView::cellColor(stoneColor, 29, 10)) << "north-west, the first pixel";
    EXPECT_EQ(pixel(255), MapView::cellColor(orange, 10, 10)) << "south-east, the last pixel";
}

// Marks: the player's blinks, the spawn point is labelled "Spawn", a pin far
// east sits at the right edge on the line from the middle towards it and
// shows its name under the pointer; a hidden pin is not drawn.
TEST_F(MapViewTest, MarksOverTheMap) {
    Player& player = link.shown();
    player.getMapPins() = {{"far east", 10000, -34 + 30, true, RGBABytes{200, 10, 10, 255}, {}},
                           {"hidden", 0, 0, false, RGBABytes{}, {}}};
    view->withPlayerTracking();
    bool blinked[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
        draw();
        blinked[k] = !drawnWith(Material::ondrelAvatar).empty();
        advanceClock(500);
    }
    EXPECT_NE(blinked[0], blinked[1]) << "the player's mark blinks every half second";

    draw();
    std::vector<Rect> pins = drawnWith(Material::mapPinTop);
    ASSERT_EQ(pins.size(), 1u);
    // The middle of the 100 x 60 view is map (10, -4); the pin lies due east of it.
    EXPECT_EQ(pins[0].position, glm::ivec2(100 - 8, 60 + 4 - 30 - 8 - 1));
    EXPECT_EQ(pins[0].color, RGBABytes({200, 10, 10, 255}).toNormalizedVec());
    ASSERT_EQ(drawnWith(Material::mapPinBottom).size(), 1u);
    EXPECT_EQ(drawnWith(Material::mapPinBottom)[0].position, pins[0].position + glm::ivec2(0, 4));

    const struct {
        const char* what;
        glm::ivec2 pointer;
        std::vector<std::string> tip;
    } hovers[] = {
        {"the pin", pins[0].position + glm::ivec2(3, 3), {"far east"}},
        {"the spawn point", drawnWith(Material::spawnPoint)[0].position + glm::ivec2(1, 1), {"Spawn"}},
        {"the crosshair", drawnWith(Material::crosshair)[0].position, {}},
        {"nothing", {1, 1}, {}},
    };
    for (const auto& hover : hovers) {
        view->onMouseMoved(hover.pointer);
        draw();
        EXPECT_EQ(tipLines(), hover.tip) << hover.what;
    }
    envVars.devMode = true;
    view->onMouseMoved(hovers[0].pointer);
    draw();
    EXPECT_EQ(tipLines(), (std::vector<std::string>{"far east", "10000, -4"})) << "with the unclamped position";
    envVars.devMode = false;
}

// A whole range of tiles arriving at once is built over several draws, in
// arrival order, without losing any; a view that goes leaves later tiles
// to nobody.
TEST_F(MapViewTest, ABurstOfTilesIsBuiltOverSeveralDraws) {
    view->withPlayerTracking();
    const glm::ivec2 size(1008, 1008);
    draw(size);
    const MapView::MapPosition min = view->getRequestedMin(), max = view->getRequestedMax();
    size_t sent = 0;
    Tile tile;
    for (int y = int(min.y); y < int(max.y); y += 16)
        for (int x = int(min.x); x < int(max.x); x += 16, ++sent) sendTile({x, y}, tile, 0);
    ASSERT_EQ(sent, 64u * 64u) << "a range of 1024 x 1024 blocks";
    int draws = 0;
    while (view->getPendingTileCount() > 0 && draws < 100000) {
        draw(size);
        ++draws;
        EXPECT_GT(view->getTiles().size(), 0u);
    }
    EXPECT_EQ(view->getTiles().size(), sent);
    EXPECT_GT(draws, 1) << "all built in one draw";
    view.reset();
    sendTile({0, 0}, tile, 0);
}

// The panel goes after the channel has dropped the map's controller: the
// view then leaves the gone map alone.
TEST_F(MapViewTest, AViewOutlivingItsMapLetsGoOfNothingOfIt) {
    view->withPlayerTracking();
    draw();
    sendTile({0, 0}, Tile{}, 0);
    link.host->getControllerChannel(0)->detach();
    link.pump();
    ASSERT_EQ(shownMap(), nullptr);
    view.reset();
}

} // namespace map_view_test
