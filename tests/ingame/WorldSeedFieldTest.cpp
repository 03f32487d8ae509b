// The seed field: Enter submits, "Random" writes a fresh decimal seed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ingame/WorldSeedField.h"
#include "platform/SdlKeycodes.h"
#include "gui/widgets/TextField.h"
#include "render/Font.h"
#include "render/TextLayout.h"
#include "support/client/WidgetTree.h"
#include "support/client/GuiTest.h"

namespace {

class WorldSeedFieldTest : public testutil::GuiTest {};

TEST_F(WorldSeedFieldTest, RandomGivesFreshDecimalSeedsWithoutSubmitting) {
    std::string seed = "12";
    int submitted = 0;
    WorldSeedField field(seed, [&] { ++submitted; });
    const glm::ivec2 size{100, 14};
    drawRoot(field, size);
    std::string previous = seed;
    for (int i = 0; i < 2; ++i) {
        field.onMouseMoved({size.x - 5, 5}); // the button at the right end
        field.onMouseDown(1);
        field.onMouseUp(1);
        EXPECT_NE(seed, previous);
        EXPECT_LE(seed.size(), 20u);
        EXPECT_EQ(seed.find_first_not_of("0123456789"), std::string::npos) << seed;
        EXPECT_EQ(std::to_string(std::stoull(seed)), seed);
        previous = seed;
    }
    EXPECT_EQ(submitted, 0);
    field.onMouseMoved({5, 5});
    field.onMouseDown(1);
    field.onMouseUp(1);
    ASSERT_NE(Widget::focused, nullptr);
    Widget::focused->onKeyDown(KeyReturn);
    EXPECT_EQ(submitted, 1);
}

// The field is never narrower than the longest seed, the largest 64-bit
// number, with its caret: a seed is never cut by its box.
TEST_F(WorldSeedFieldTest, TheLongestSeedFitsInItsBox) {
    std::string seed = "18446744073709551615";
    WorldSeedField field(seed, [] {});
    drawRoot(field, field.getMinSize());
    const std::vector<TextField*> texts = testutil::widgetsOf<TextField>(field);
    ASSERT_EQ(texts.size(), 1u);
    // The text starts 2 pixels in; the caret after it and the right border take 2 more.
    EXPECT_GE(texts[0]->getCurrentSize().x, 2 + TextLayout::measure(Font::generic, seed).x + 3);
}

} // namespace
