// The fluid picker: "(Any)" and then every registered fluid in the
// registry's order; picking writes the name or empties the bound value.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "content/FluidRegistry.h"
#include "gui/Widget.h"
#include "gui/widgets/FluidPicker.h"
#include "render/Font.h"
#include "support/client/GuiTest.h"

namespace fluid_picker_test {

// Checks the fluid picker by its captions: what the closed field shows, what the popup offers and
// what a pick writes to the bound optional. Fluids are registered before a test builds its picker,
// and the registry is shut down only after the popups are closed. The helpers work in sequence:
// open() leaves a popup standing, and pick() draws that popup again to find a caption and click
// it.
class FluidPickerTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        fluidRegistry.registerAllFluids();
    }
    void TearDown() override {
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
        fluidRegistry.shutdown();
        GuiTest::TearDown();
    }
    // The caption the field shows.
    std::vector<std::string> shown(FluidPicker& picker) {
        drawRoot(picker, {80, 14});
        std::vector<std::string> texts;
        for (const auto& text : recorder.texts(Font::generic)) texts.push_back(text.text);
        return texts;
    }
    // Opens the popup and returns its texts in order.
    std::vector<std::string> open(FluidPicker& picker) {
        // Drawing the field first gives it its size, so that the press at (5, 5) lands inside.
        drawRoot(picker, {80, 14});
        picker.onMouseMoved({5, 5});
        picker.onMouseDown(1);
        Widget* popup = Widget::getTopPopup();
        if (!popup) return {};
        drawRoot(*popup, {320, 200});
        std::vector<std::string> texts;
        for (const auto& text : recorder.texts(Font::generic)) texts.push_back(text.text);
        return texts;
    }
    void pick(const std::string& caption) {
        Widget* popup = Widget::getTopPopup();
        ASSERT_NE(popup, nullptr);
        drawRoot(*popup, {320, 200});
        auto found = recorder.findText(Font::generic, caption);
        ASSERT_TRUE(found) << caption;
        popup->onMouseMoved(found->position + glm::ivec2(1, 1));
        popup->onMouseDown(1);
        popup->onMouseUp(1);
    }
};

TEST_F(FluidPickerTest, OffersAnyThenEveryFluidInTheRegistrysOrder) {
    std::vector<std::string> expected{"(Any)"};
    fluidRegistry.forEachFluid([&](Fluid* fluid) { expected.push_back(fluid->getDisplayName()); });
    // The extra one is "(Any)". The comparison makes sure that the walk over the registry visited
    // as many fluids as it counts.
    ASSERT_EQ(expected.size(), fluidRegistry.getFluidCount() + 1);
    std::optional<std::string> fluid;
    FluidPicker picker(fluid, [] {});
    EXPECT_EQ(open(picker), expected);
}

TEST_F(FluidPickerTest, PickingWritesTheNameOrEmptiesIt) {
    std::optional<std::string> fluid;
    int changes = 0;
    FluidPicker picker(fluid, [&] { ++changes; });
    EXPECT_EQ(shown(picker), std::vector<std::string>{"(Any)"});
    open(picker);
    pick("Crude Oil");
    // The popup lists display names, but the bound value receives the registered name.
    EXPECT_EQ(fluid, std::optional<std::string>("main:oil"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(shown(picker), std::vector<std::string>{"Crude Oil"});
    open(picker);
    pick("(Any)");
    // "(Any)" is stored as no value at all, not as a name.
    EXPECT_EQ(fluid, std::nullopt);
    EXPECT_EQ(changes, 2);
}

TEST_F(FluidPickerTest, ANameNoFluidHasShowsInvalid) {
    // No registered fluid has this name. The field can only report that, and the name stays in the
    // variable until the user picks something else.
    std::optional<std::string> fluid = "main:lava";
    FluidPicker picker(fluid, [] {});
    EXPECT_EQ(shown(picker), std::vector<std::string>{"<invalid>"});
    EXPECT_EQ(fluid, std::optional<std::string>("main:lava")) << "shown, not changed";
}

} // namespace fluid_picker_test
