// The information icon and its tool tip, and the icon describing a chemical
// reaction, whose text follows the temperature scale setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/ChemicalReaction.h"
#include "content/FluidRegistry.h"
#include "core/Settings.h"
#include "gui/Color.h"
#include "gui/widgets/ChemicalReactionInfoIcon.h"
#include "gui/widgets/InfoIcon.h"
#include "render/Font.h"
#include "render/Material.h"
#include "support/client/GuiTest.h"

namespace chemical_reaction_info_icon_test {

// Checks the tool tips of the two icons by drawing them into a recorder and reading back the text.
// The fixture gives the icon's material a size and fills the fluid registry first, since the tests
// rely on both. Each tool tip check then moves the pointer, draws the widget and draws the tool
// tip, in that order. The temperature scale is a global setting that the tests overwrite, so the
// fixture puts it back afterwards.
class ChemicalReactionInfoIconTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Four bytes for each of 8 x 8 pixels; the icons' expected minimum size of 8 x 8 matches
        // this.
        Material::infoIcon.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
        fluidRegistry.registerAllFluids();
    }
    void TearDown() override {
        settings.preferredTemperatureScale = savedScale;
        fluidRegistry.shutdown();
        GuiTest::TearDown();
    }
    // The tool tip's lines with the pointer at (x, y) of the widget.
    std::vector<testutil::GuiRecorder::Text> toolTip(Widget& widget, glm::ivec2 at) {
        widget.onMouseMoved(at);
        drawRoot(widget, widget.getMinSize());
        // Drops what the widget itself drew, so the texts returned are the tool tip's alone, and
        // an empty result means no tool tip.
        recorder.clear();
        painter.drawToolTip(0, 0);
        return recorder.texts(Font::generic);
    }
    static std::vector<std::string> lines(const std::vector<testutil::GuiRecorder::Text>& texts) {
        std::vector<std::string> out;
        for (const auto& text : texts) out.push_back(text.text);
        return out;
    }

    // Initialised as the fixture is built, before the test body can change the setting.
    TemperatureScale savedScale = settings.preferredTemperatureScale;
};

TEST_F(ChemicalReactionInfoIconTest, InfoIconShowsItsLinesUnderThePointer) {
    InfoIcon icon("first line\nsecond line");
    EXPECT_EQ(icon.getMinSize(), glm::ivec2(8, 8));
    drawRoot(icon, {8, 8});
    ASSERT_EQ(recorder.rects.size(), 1u);
    EXPECT_EQ(recorder.rects[0].material, &Material::infoIcon);
    EXPECT_EQ(recorder.rects[0].position, glm::ivec2(0, 0));
    EXPECT_EQ(recorder.rects[0].color, glm::vec4(1, 1, 1, 1));
    EXPECT_TRUE(toolTip(icon, {-1, 3}).empty()) << "no tool tip with the pointer outside";
    auto shown = toolTip(icon, {3, 3});
    EXPECT_EQ(lines(shown), (std::vector<std::string>{"first line", "second line"}));
    for (const auto& text : shown) EXPECT_EQ(text.color, Color::faded) << text.text;
}

// The temperature is stored in kelvin: 800 less 273 gives the 527 shown in Celsius. The fluid line
// appears only for the reaction that names a fluid.
TEST_F(ChemicalReactionInfoIconTest, TemperatureAndFluidInThePreferredScale) {
    ChemicalReaction dry;
    dry.temperature = 800;
    ChemicalReaction wet = dry;
    wet.fluid = "main:water";
    wet.fluidAmount = 500;
    // The test font has no degree sign: it reads back as U+FFFD.
    const struct {
        const ChemicalReaction* reaction;
        TemperatureScale scale;
        std::vector<std::string> lines;
    } cases[] = {
        {&dry, TemperatureScale::Celsius, {"Min.temp: 527 \ufffdC"}},
        {&dry, TemperatureScale::Kelvin, {"Min.temp: 800 K"}},
        {&wet, TemperatureScale::Kelvin, {"Min.temp: 800 K", "Water: 500ml"}},
    };
    for (const auto& c : cases) {
        settings.preferredTemperatureScale = c.scale;
        ChemicalReactionInfoIcon icon(c.reaction);
        EXPECT_EQ(icon.getMinSize(), glm::ivec2(8, 8));
        EXPECT_EQ(lines(toolTip(icon, {3, 3})), c.lines);
    }
}

TEST_F(ChemicalReactionInfoIconTest, ChangingTheScaleChangesTheShownText) {
    ChemicalReaction reaction;
    reaction.temperature = 373;
    settings.preferredTemperatureScale = TemperatureScale::Kelvin;
    ChemicalReactionInfoIcon icon(&reaction);
    EXPECT_EQ(lines(toolTip(icon, {3, 3})), std::vector<std::string>{"Min.temp: 373 K"});
    // The same icon is kept across the change, so text fixed at construction would still read 373
    // K here.
    settings.preferredTemperatureScale = TemperatureScale::Celsius;
    // U+FFFD: the degree sign, which the test font lacks.
    EXPECT_EQ(lines(toolTip(icon, {3, 3})), std::vector<std::string>{"Min.temp: 100 \ufffdC"});
}

} // namespace chemical_reaction_info_icon_test
