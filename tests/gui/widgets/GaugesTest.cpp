// Gauges: battery, tank, thermometer, pot, compost bin, progress arrow and
// flames, drawn from the values they read every frame.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "content/FluidRegistry.h"
#include "core/Settings.h"
#include "gui/Color.h"
#include "gui/ItemDrawing.h"
#include "items/BasicItem.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/CompostView.h"
#include "gui/widgets/FlameStatusIndicator.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/PotView.h"
#include "gui/widgets/ProgressIndicator.h"
#include "gui/widgets/Thermometer.h"
#include "gui/widgets/UsageDemoFlame.h"
#include "render/Font.h"
#include "render/Material.h"
#include "support/client/GuiTest.h"
#include "support/PlayerFixtures.h"
#include "support/client/ProbeWidget.h"

namespace {

// Draws each gauge from variables the test owns, then compares the recorded rectangles with the
// share of the gauge that should be filled. The gauges are bound to those variables, so a test
// changes a number and draws again without building a new widget. Tool tips take a second step:
// the hovered widget is drawn first, and only then is the tip itself painted and read.
class GaugesTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Each picture holds several images that the gauges cut out: two arrows of 8 rows, two
        // flames of 12 rows, and pot frames 16 pixels wide. Four bytes make a pixel.
        Material::progress.setPixels(10, 16, std::vector<uint8_t>(10 * 16 * 4, 255));
        Material::flameStatus.setPixels(8, 24, std::vector<uint8_t>(8 * 24 * 4, 255));
        Material::potTemperature.setPixels(64, 16, std::vector<uint8_t>(64 * 16 * 4, 255));
    }
    // The rectangles of the material drawn, as (source position, source size, place).
    std::vector<testutil::GuiRecorder::Rect> drawnOf(const Material& material) {
        std::vector<testutil::GuiRecorder::Rect> found;
        for (const auto& rect : recorder.rects)
            if (rect.material == &material) found.push_back(rect);
        return found;
    }
    std::vector<std::string> toolTipLines(Widget& widget, glm::ivec2 size) {
        widget.onMouseMoved({1, 1});
        drawRoot(widget, size);
        // Drops what the gauge itself drew, so that only the tip's texts are collected. The
        // drawing before it is still needed, since it is what gives the painter a tip to show.
        recorder.clear();
        painter.drawToolTip(0, 0);
        std::vector<std::string> lines;
        for (const auto& text : recorder.texts(Font::generic)) lines.push_back(text.text);
        return lines;
    }
};

TEST_F(GaugesTest, Battery) {
    int charge = 10000;
    BatteryView battery(charge, 10000, 250, 9);
    EXPECT_EQ(battery.getMinSize(), glm::ivec2(9, 40));
    // The bar is the charge's share of 39 rows and the glow its share of 37, both rounded: half
    // charge gives 19.5 and 18.5, drawn as 20 and 19. A glow of -1 means that no glow is drawn at
    // all.
    struct Case {
        int charge;
        glm::vec4 tip;
        int bar, glow;
    } cases[] = {{10000, Color::batteryTipCharged, 39, 37}, {5000, Color::batteryTip, 20, 19}, {0, Color::batteryTip, 0, -1}};
    for (const Case& c : cases) {
        // The battery reads this variable at each draw, so one widget serves all three cases.
        charge = c.charge;
        drawRoot(battery, {9, 40});
        auto solids = recorder.solids();
        ASSERT_GE(solids.size(), 4u);
        EXPECT_EQ(solids[0].color, c.tip);
        EXPECT_EQ(solids[0].position, glm::ivec2(3, 0));
        EXPECT_EQ(solids[0].size, glm::ivec2(3, 1));
        // Solids come in drawing order: the tip first, the charge bar fourth, and the glow, when
        // there is one, last.
        EXPECT_EQ(solids[3].color, Color::batteryCharge);
        EXPECT_EQ(solids[3].size.y, c.bar) << c.charge;
        // The bar grows from the bottom edge: at half charge it starts at row 40 - 20 = 20.
        EXPECT_EQ(solids[3].position.y, 40 - c.bar);
        if (c.glow > 0) {
            ASSERT_EQ(solids.size(), 5u);
            EXPECT_EQ(solids[4].size, glm::ivec2(7, c.glow));
        } else {
            EXPECT_EQ(solids.size(), 4u);
        }
    }
    charge = 1234;
    EXPECT_EQ(toolTipLines(battery, {9, 40}), std::vector<std::string>{"1234/10000 J"});
}

TEST_F(GaugesTest, TankMarksAndToolTip) {
    std::string fluid;
    int amount = 0;
    // The tank is one row high per 1000 units plus one, and a mark stands at every 5000 counted
    // from the bottom. For 16000 the lowest row is 16, so the marks lie at 16 - 5 = 11, 6 and 1.
    // The mark at 10000 is wider than its neighbours, and the one at 20000 is wider still.
    struct Case {
        int capacity;
        std::vector<std::pair<int, int>> marks; // y, width
    } cases[] = {{16000, {{11, 2}, {6, 4}, {1, 2}}}, {20000, {{15, 2}, {10, 4}, {5, 2}, {0, 9}}}};
    for (const Case& c : cases) {
        FluidLevelIndicator tank(fluid, amount, c.capacity);
        EXPECT_EQ(tank.getMinSize(), glm::ivec2(10, c.capacity / 1000 + 1));
        drawRoot(tank, tank.getMinSize());
        std::vector<std::pair<int, int>> marks;
        // Marks are told from the tank's other solids by being one row high and black.
        for (const auto& rect : recorder.solids())
            if (rect.size.y == 1 && rect.color == glm::vec4(0, 0, 0, 1)) marks.push_back({rect.position.y, rect.size.x});
        EXPECT_EQ(marks, c.marks) << c.capacity;
    }
    // Only the tool tip needs the registry, which turns the fluid's name into the tip's first
    // line, so the marks above are checked without it.
    fluidRegistry.registerAllFluids();
    fluid = "main:water";
    amount = 2500;
    FluidLevelIndicator tank(fluid, amount, 16000);
    std::vector<std::string> lines = toolTipLines(tank, {10, 17});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "2500/16000 ml");
    fluid = "";
    EXPECT_EQ(toolTipLines(tank, {10, 17}), std::vector<std::string>{"2500/16000 ml"});
    fluidRegistry.shutdown();
}

TEST_F(GaugesTest, ThermometerFillsToTheTemperature) {
    // The scale is a global setting and decides the unit in the tool tip. The settings are put
    // back to their defaults at the end, so that later tests do not inherit Kelvin.
    settings.preferredTemperatureScale = TemperatureScale::Kelvin;
    int temperature = 500;
    Thermometer thermometer(temperature, 1000);
    EXPECT_EQ(thermometer.getMinSize(), glm::ivec2(7, 100));
    drawRoot(thermometer, {7, 100});
    auto solids = recorder.solids();
    ASSERT_EQ(solids.size(), 3u);
    EXPECT_EQ(solids[2].color, Color::temperature);
    // Half of the range fills 49 rows, from row 50 to row 98; row 99 and a column on either side
    // stay free of the filling.
    EXPECT_EQ(solids[2].position, glm::ivec2(1, 99 - 49));
    EXPECT_EQ(solids[2].size, glm::ivec2(5, 49));
    EXPECT_EQ(toolTipLines(thermometer, {7, 100}), std::vector<std::string>{"500 K/1000 K"});
    settings = Settings();
}

TEST_F(GaugesTest, PotPictureByHeat) {
    unsigned heat = 0;
    PotView pot(heat, new testutil::ProbeWidget("content", {20, 30}));
    // The pot asks for no more room than the widget placed in it.
    EXPECT_EQ(pot.getMinSize(), glm::ivec2(20, 30));
    // The frames lie side by side in the picture, 16 pixels apart: a heat of 2500 picks frame 2,
    // cut out at x 32, and 7000 picks frame 3 at x 48.
    for (auto [value, frame] : {std::pair{0u, 0}, {2500u, 2}, {7000u, 3}}) {
        heat = value;
        // The area is larger than the minimum, which shows that the picture is placed from the
        // bottom: its top is 17 rows above the lower edge, at row 23.
        drawRoot(pot, {24, 40});
        auto picture = drawnOf(Material::potTemperature);
        ASSERT_EQ(picture.size(), 1u);
        EXPECT_EQ(picture[0].texPosition, glm::ivec2(16 * frame, 0)) << value;
        EXPECT_EQ(picture[0].position, glm::ivec2(2, 40 - 17));
    }
}

// The bin's outline is open at the top; the cells' icons stack up from the
// floor, 8 pixels each, a cell of an unknown food leaving its place empty.
// The list is read at every draw.
TEST_F(GaugesTest, CompostBinCellsStackFromTheFloor) {
    const Item* apple = testutil::playerItems().apple;
    ASSERT_NE(apple, nullptr);
    Material* icon = Material::byName(BasicItem::iconOf(apple->getName()));
    // Makes sure that items are drawn with this very material. Otherwise the searches for its
    // rectangles below would look for the wrong picture.
    ASSERT_EQ(ItemDrawing::iconOf(*apple), icon);
    icon->setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    std::list<MCompostBin::CompostCell> cells;
    CompostView view(cells);
    EXPECT_EQ(view.getMinSize(), glm::ivec2(12, 33));
    drawRoot(view, {12, 33});
    auto outline = recorder.solids();
    ASSERT_EQ(outline.size(), 5u);
    // Two lips at the top, the two walls and the floor. The lips leave columns 2 to 9 open, just
    // the 8 pixels an icon is wide.
    const std::pair<glm::ivec2, glm::ivec2> expected[] = {
        {{0, 0}, {2, 1}}, {{10, 0}, {2, 1}}, {{1, 1}, {1, 32}}, {{10, 1}, {1, 32}}, {{1, 32}, {10, 1}}};
    for (size_t i = 0; i < outline.size(); ++i) {
        EXPECT_EQ(outline[i].position, expected[i].first) << i;
        EXPECT_EQ(outline[i].size, expected[i].second) << i;
        EXPECT_EQ(outline[i].color, Color::compostViewBorder) << i;
    }
    EXPECT_TRUE(drawnOf(*icon).empty());
    // The floor is row 32, so the first cell sits at 32 - 8 = 24 and the third at 8. The unknown
    // food in the middle draws nothing, but its place at 16 is kept, so the third cell does not
    // slide down.
    cells = {{"main:apple", 5}, {"test:noSuchFood", 6}, {"main:apple", 7}};
    drawRoot(view, {12, 33});
    auto icons = drawnOf(*icon);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].position, glm::ivec2(2, 24));
    EXPECT_EQ(icons[1].position, glm::ivec2(2, 8));
    EXPECT_EQ(icons[0].color, glm::vec4(1, 1, 1, 1));
}

TEST_F(GaugesTest, ProgressArrowColumns) {
    // Ten columns are shared out and rounded down: 59 of 60 gives 9.83 and shows 9, so the arrow
    // looks full only when the work is done. Values past the total or below zero are held to 10
    // and 0.
    struct Case {
        int value, total, columns;
    } cases[] = {{59, 60, 9}, {0, 60, 0}, {60, 60, 10}, {90, 60, 10}, {-5, 60, 0}};
    for (const Case& c : cases) {
        int value = c.value, total = c.total;
        ProgressIndicator<int> arrow(value, total);
        drawRoot(arrow, {10, 8});
        auto parts = drawnOf(Material::progress);
        // The empty arrow and the filled part over it are both drawn each time, even when the
        // filled part is no column wide.
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[0].texPosition, glm::ivec2(0, 0));
        EXPECT_EQ(parts[1].texPosition, glm::ivec2(0, 8));
        EXPECT_EQ(parts[1].size.x, c.columns) << c.value;
    }
    // The same gauge with an unsigned type, checked by its tip, which gives the plain numbers.
    unsigned done = 7, total = 20;
    ProgressIndicator<unsigned> unsignedArrow(done, total);
    EXPECT_EQ(toolTipLines(unsignedArrow, {10, 8}), std::vector<std::string>{"7/20"});
}

TEST_F(GaugesTest, FlameRowsByFuel) {
    // Twelve rows are shared out, so 3 of 12 lights 3 rows and 5 of 5 all 12. A total of 0 gives
    // no usable share and leaves the flame unlit, whatever remains.
    struct Case {
        unsigned remaining, total;
        int rows;
    } cases[] = {{0, 0, 0}, {5, 5, 12}, {3, 12, 3}, {0, 12, 0}, {12, 12, 12}, {1, 0, 0}}; // 1 of 0: not a finite share
    for (const Case& c : cases) {
        unsigned remaining = c.remaining, total = c.total;
        FlameStatusIndicator<unsigned> flame(remaining, total);
        drawRoot(flame, {8, 12});
        auto parts = drawnOf(Material::flameStatus);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[0].texPosition, glm::ivec2(0, 12));
        EXPECT_EQ(parts[1].size.y, c.rows) << c.remaining << "/" << c.total;
        // The lit part keeps its foot on the bottom row and loses height from the top: 3 rows
        // start at row 9.
        EXPECT_EQ(parts[1].position.y, 12 - c.rows);
    }
    // The demonstration flame burns down over its period from full.
    UsageDemoFlame demo(40);
    drawRoot(demo, {8, 12});
    auto parts = drawnOf(Material::flameStatus);
    // The count is asserted before the lit part is read, as it is the second rectangle, over the
    // unlit flame.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].size.y, 12);
}

// The shortest period burns full at every update; a fuel worth nothing
// (period 0) shows an unlit flame, "0/0".
TEST_F(GaugesTest, DemonstrationFlameOfTheShortestAndOfNoPeriod) {
    const struct {
        unsigned period;
        int rows;
        const char* tip;
    } cases[] = {{1, 12, "1/1"}, {0, 0, "0/0"}};
    for (const auto& c : cases) {
        recorder.clear();
        UsageDemoFlame demo(c.period);
        drawRoot(demo, {8, 12});
        auto parts = drawnOf(Material::flameStatus);
        ASSERT_EQ(parts.size(), 2u) << c.period;
        EXPECT_EQ(parts[1].size.y, c.rows) << c.period;
        EXPECT_EQ(toolTipLines(demo, {8, 12}), std::vector<std::string>{c.tip}) << c.period;
    }
}

} // namespace
