// The search bar and the block name drop-down built on the drop-down's search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/IMachineBlock.h"
#include "gui/Widget.h"
#include "gui/widgets/BlockNameSelector.h"
#include "gui/widgets/SearchBar.h"
#include "render/Font.h"
#include "render/Material.h"
#include "support/client/GuiTest.h"

namespace {

using SearchBarTest = testutil::GuiTest;

TEST_F(SearchBarTest, HintTypingAndClear) {
    Material::reset.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    std::string query;
    SearchBar bar(query);
    drawRoot(bar, {120, 14});
    auto hint = recorder.findText(Font::generic, "Search...");
    ASSERT_TRUE(hint);
    clickAt(bar, hint->position + glm::ivec2(1, 1));
    ASSERT_NE(Widget::focused, nullptr);
    Widget* field = Widget::focused;
    field->onTextInput("ore");
    EXPECT_EQ(query, "ore");
    Widget::focused = nullptr;
    clickAt(bar, {115, 5}); // the clear button at the right end
    EXPECT_EQ(query, "");
    EXPECT_EQ(Widget::focused, field);
}

// Every block type but the machine blocks, by display name; the search
// keeps the captions holding the text.
TEST_F(SearchBarTest, BlockNamesWithoutMachineBlocks) {
    blockRegistry.registerAllBlocks();
    const Block* machine = nullptr;
    const Block* plain = nullptr;
    size_t offered = 0;
    blockRegistry.forEachBlock([&](Block& block) {
        if (dynamic_cast<IMachineBlock*>(&block)) {
            if (!machine) machine = &block;
        } else {
            ++offered;
            if (!plain && block.getName() != "main:air") plain = &block;
        }
    });
    ASSERT_TRUE(machine && plain);
    ASSERT_GT(offered, 10u);
    for (const Block* block : {plain, machine}) {
        std::string name = "main:air";
        int changes = 0;
        BlockNameSelector selector(name, [&] { ++changes; });
        drawRoot(selector, {100, 14});
        clickAt(selector, {5, 5});
        Widget* popup = Widget::getTopPopup();
        ASSERT_NE(popup, nullptr);
        drawRoot(*popup, {320, 200});
        auto hint = recorder.findText(Font::generic, "Search...");
        ASSERT_TRUE(hint);
        clickAt(*popup, hint->position + glm::ivec2(1, 1));
        Widget::focused->onTextInput(block->getDisplayName());
        drawRoot(*popup, {320, 200});
        // The field shows the typed name; an option with it is a second text.
        int shown = 0;
        for (const auto& text : recorder.texts(Font::generic)) shown += text.text == block->getDisplayName();
        const bool listed = shown >= 2;
        EXPECT_EQ(listed, block == plain) << block->getName();
        if (block == plain) {
            // The caption after the field's own text: pick it.
            auto texts = recorder.texts(Font::generic);
            auto option = texts[1];
            EXPECT_EQ(option.text, plain->getDisplayName());
            clickAt(*popup, option.position + glm::ivec2(1, 1));
            EXPECT_EQ(name, plain->getName());
            EXPECT_EQ(changes, 1);
        }
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
    }
    blockRegistry.shutdown();
}

} // namespace
