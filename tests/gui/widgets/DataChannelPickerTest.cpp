// The data channel picker: "none" and the four channels as toggles, bound
// to an optional channel; and, in a real window driven by X pointer events,
// a user choosing a channel and then none again.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/widgets/DataChannelPicker.h"
#include "render/Material.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetWindowTest.h"

namespace data_channel_picker_test {

using Choice = std::optional<DataLink::Channel>;

// Checks the picker at two levels. The first test sends clicks straight to the widget and reads
// the selected toggle from the recorded rectangles; the second finds the icons in a window's
// layout and clicks there. In both, the picker writes to the caller's optional channel and then
// runs a callback, so the tests compare the variable as well as the callback's effects.
class DataChannelPickerTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        sizeChannelIcons();
    }
    std::vector<int> selectedToggles(Widget& widget) {
        advanceClock(2000);
        drawRoot(widget, widget.getMinSize());
        std::vector<int> selected;
        // A selected toggle is a 12 x 12 rectangle in the selection colour. Toggles stand 12
        // apart, so x / 12 is the index: 0 for none, 48 / 12 = 4 for the last channel.
        for (const auto& rect : recorder.solids())
            if (rect.size == glm::ivec2(12, 12) && rect.color == Color::selection) selected.push_back(rect.position.x / 12);
        return selected;
    }
};

TEST_F(DataChannelPickerTest, NoneComesFirstAndEmptiesTheChoice) {
    Choice channel;
    int changes = 0;
    DataChannelPicker picker(channel, [&] { ++changes; });
    EXPECT_EQ(picker.getMinSize(), glm::ivec2(60, 12));
    EXPECT_EQ(selectedToggles(picker), std::vector<int>{0});
    std::vector<const Material*> icons;
    // Plain rectangles use the white material, so skipping it leaves the icons in drawing order.
    for (const auto& rect : recorder.rects)
        if (rect.material != &Material::white) icons.push_back(rect.material);
    EXPECT_EQ(icons, (std::vector<const Material*>{&Material::none, &Material::redChannel, &Material::greenChannel,
                                                   &Material::blueChannel, &Material::magentaChannel}));

    // 53 / 12 is 4, the fifth toggle. None takes index 0, so index 4 is Channel3; likewise x = 17
    // gives index 1 and Channel0.
    clickAt(picker, {53, 5});
    EXPECT_EQ(channel, Choice(DataLink::Channel::Channel3));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(selectedToggles(picker), std::vector<int>{4});
    clickAt(picker, {17, 5});
    EXPECT_EQ(channel, Choice(DataLink::Channel::Channel0));
    clickAt(picker, {5, 5});
    EXPECT_EQ(channel, std::nullopt);
    EXPECT_EQ(changes, 3);
}

class DataChannelPickerWindowTest : public testutil::WidgetWindowTest {};

TEST_F(DataChannelPickerWindowTest, AUserPicksAChannelAndThenNone) {
    loadMaterials({&Material::none, &Material::redChannel, &Material::greenChannel, &Material::blueChannel,
                   &Material::magentaChannel});
    Choice channel;
    std::vector<Choice> seen;
    show(new Center(new DataChannelPicker(channel, [&] { seen.push_back(channel); })));
    // The condition holds at once; this is here to run the window before its layout is read.
    ASSERT_TRUE(passUntil([] { return true; }));
    testutil::GuiRecorder drawn = layout();
    const std::optional<glm::ivec2> blue = placeOf(drawn, Material::blueChannel);
    const std::optional<glm::ivec2> none = placeOf(drawn, Material::none);
    ASSERT_TRUE(blue && none) << "the picker's icons are not drawn";

    ASSERT_TRUE(clickAt(*blue, [&] { return channel.has_value(); })) << "the click chose nothing";
    EXPECT_EQ(channel, Choice(DataLink::Channel::Channel2));
    ASSERT_TRUE(clickAt(*none, [&] { return !channel.has_value(); })) << "none was not chosen";
    // The callback copies the channel as it runs, so this shows one call for each click, made
    // after the new choice was stored.
    EXPECT_EQ(seen, (std::vector<Choice>{DataLink::Channel::Channel2, std::nullopt}));
}

} // namespace data_channel_picker_test
