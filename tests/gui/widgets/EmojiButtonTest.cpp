// The chat line's emoji button: its face, the picker of the font's emoji in
// rows of six, the choice appended to the caller's text, and the clicks that
// open nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Utf8.h"
#include "gui/Color.h"
#include "gui/Widget.h"
#include "gui/widgets/EmojiButton.h"
#include "render/Font.h"
#include "support/client/GuiTest.h"

namespace {

class EmojiButtonTest : public testutil::GuiTest {
protected:
    // The open picker drawn on its own, tall enough to show every row: the
    // texts of each drawn line, top to bottom.
    std::vector<std::vector<std::string>> pickerRows() {
        Widget* popup = Widget::getTopPopup();
        if (!popup) return {};
        drawRoot(*popup, {120, 200});
        std::vector<std::vector<std::string>> rows;
        int lastY = -1;
        for (const auto& text : recorder.texts(Font::generic)) {
            if (rows.empty() || text.position.y != lastY) rows.emplace_back();
            rows.back().push_back(text.text);
            lastY = text.position.y;
        }
        return rows;
    }
    void clickInPicker(const std::string& emoji) {
        Widget* popup = Widget::getTopPopup();
        ASSERT_NE(popup, nullptr);
        drawRoot(*popup, {120, 200});
        auto found = recorder.findText(Font::generic, emoji);
        ASSERT_TRUE(found) << emoji;
        popup->onMouseMoved(found->position + glm::ivec2(1, 1));
        popup->onMouseDown(1);
        popup->onMouseUp(1);
    }
    static void click(Widget& widget, glm::ivec2 at, uint8_t button) {
        widget.onMouseMoved(at);
        widget.onMouseDown(button);
        widget.onMouseUp(button);
    }
};

// A grinning face on the widget background, 14 x 14.
TEST_F(EmojiButtonTest, Face) {
    std::string text;
    EmojiButton button(text);
    EXPECT_EQ(button.getMinSize(), glm::ivec2(14, 14));
    drawRoot(button, {14, 14});
    auto face = recorder.findText(Font::generic, utf8char(0x1F600));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->position, glm::ivec2(3, 3));
    EXPECT_EQ(face->color, glm::vec4(1, 1, 1, 1));
    ASSERT_FALSE(recorder.solids().empty());
    EXPECT_EQ(recorder.solids().front().color, Color::widgetBackground);
}

// The font's thirteen emoji, ascending, six to a row; the glyphs outside the
// emoji ranges are not offered.
TEST_F(EmojiButtonTest, PickerListsTheFontsEmojiInRowsOfSix) {
    const std::vector<uint64_t> expected = {0x2600,  0x2601,  0x27BF,  0xFE00,  0x1F1E6, 0x1F300, 0x1F600,
                                            0x1F601, 0x1F602, 0x1F64F, 0x1F680, 0x1F6FF, 0x1FAFF};
    EXPECT_EQ(EmojiButton::listFontEmoji(), expected);

    std::string text;
    EmojiButton button(text);
    button.onResize({14, 14});
    button.absPos = {200, 150};
    click(button, {5, 5}, 1);
    ASSERT_EQ(Widget::popupLayers.size(), 1u);
    EXPECT_EQ(Widget::popupLayers.front().host, &button);
    std::vector<std::vector<std::string>> rows = pickerRows();
    std::vector<std::vector<std::string>> wanted(3);
    for (size_t k = 0; k < expected.size(); ++k) wanted[k / 6].push_back(utf8char(expected[k]));
    EXPECT_EQ(rows, wanted);
}

// Each choice goes to the end of the text, bytes unchanged, and the picker
// stays open for the next.
TEST_F(EmojiButtonTest, ChoicesAppendToTheText) {
    std::string text = "hi ";
    EmojiButton button(text);
    button.onResize({14, 14});
    button.absPos = {200, 150};
    click(button, {5, 5}, 1);
    clickInPicker(utf8char(0x1F680));
    EXPECT_EQ(text, "hi \xF0\x9F\x9A\x80");
    ASSERT_TRUE(Widget::anyPopupsOpen());
    clickInPicker(utf8char(0x2600));
    EXPECT_EQ(text, "hi \xF0\x9F\x9A\x80\xE2\x98\x80");
    EXPECT_TRUE(Widget::anyPopupsOpen());
}

// Only a left click inside opens the picker.
TEST_F(EmojiButtonTest, OnlyALeftClickInsideOpens) {
    struct Case {
        glm::ivec2 at;
        uint8_t button;
        bool opens;
    } cases[] = {
        {{5, 5}, 1, true},
        {{5, 5}, 3, false},
        {{5, 5}, 2, false},
        {{20, 5}, 1, false},
    };
    for (const Case& c : cases) {
        std::string text;
        EmojiButton button(text);
        button.onResize({14, 14});
        click(button, c.at, c.button);
        EXPECT_EQ(Widget::anyPopupsOpen(), c.opens) << int(c.button) << " at " << c.at.x;
        Widget::closeAllPopups();
        Widget::doPostUpdateCleanup();
    }
}

} // namespace
