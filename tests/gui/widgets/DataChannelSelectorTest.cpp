// The data channel selector: four coloured toggles in channel order, the
// bound channel's drawn selected, a click storing its channel.
#include <gtest/gtest.h>

#include <vector>

#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/widgets/DataChannelSelector.h"
#include "render/Material.h"
#include "support/client/GuiTest.h"

namespace data_channel_selector_test {

class DataChannelSelectorTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        sizeChannelIcons();
    }
    // The icons drawn, left to right, and which toggles are drawn selected (by position).
    std::vector<const Material*> icons;
    std::vector<int> selected;
    void draw(Widget& widget) {
        advanceClock(2000);
        drawRoot(widget, widget.getMinSize());
        icons.clear();
        selected.clear();
        for (const auto& rect : recorder.rects)
            if (rect.material != &Material::white) icons.push_back(rect.material);
        for (const auto& rect : recorder.solids())
            if (rect.size == glm::ivec2(12, 12) && rect.color == Color::selection) selected.push_back(rect.position.x / 12);
    }
};

TEST_F(DataChannelSelectorTest, ShowsTheBoundChannelAndStoresTheClickedOne) {
    DataLink::Channel channel = DataLink::Channel::Channel2;
    int changes = 0;
    DataChannelSelector selector(channel, [&] { ++changes; });
    EXPECT_EQ(selector.getMinSize(), glm::ivec2(48, 12));
    draw(selector);
    EXPECT_EQ(icons, (std::vector<const Material*>{&Material::redChannel, &Material::greenChannel,
                                                   &Material::blueChannel, &Material::magentaChannel}));
    EXPECT_EQ(selected, std::vector<int>{2});

    silence();
    clickAt(selector, {5, 5});
    EXPECT_EQ(channel, DataLink::Channel::Channel0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(playing(Sound::select), 1);
    draw(selector);
    EXPECT_EQ(selected, std::vector<int>{0});
    // The selected one again: the callback runs again, the channel stays.
    clickAt(selector, {5, 5});
    EXPECT_EQ(channel, DataLink::Channel::Channel0);
    EXPECT_EQ(changes, 2);
    clickAt(selector, {41, 5});
    EXPECT_EQ(channel, DataLink::Channel::Channel3);
    EXPECT_EQ(changes, 3);
}

} // namespace data_channel_selector_test
