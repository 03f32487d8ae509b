/*
 * Draws the button and, on a left release inside it, builds the picker afresh from the font's
 * glyphs: the code points are listed, turned into cells and cut into rows. The cells write to the
 * caller's text directly.
 */
#include "gui/widgets/EmojiButton.h"

#include <algorithm>

#include "core/Utf8.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/MenuButton.h"
#include "gui/Panel.h"
#include "gui/PopupPresentation.h"
#include "gui/Row.h"
#include "gui/ScrollPanel.h"
#include "gui/widgets/Label.h"
#include "render/Font.h"
#include "render/GuiPainter.h"

void EmojiButton::draw(GuiPainter& ctx) {
    GuiPainter::color = backgroundFade.sample(isMouseInside() || isFocused() ? Color::selection : Color::widgetBackground);
    ctx.drawRect(0, 0, currentSize.x, currentSize.y);
    GuiPainter::color = glm::vec4(1, 1, 1, 1);
    ctx.drawText(Font::generic, 3, 3, utf8char(0x1F600));
}

MenuButton* EmojiButton::makeEmojiCell(uint64_t codePoint) {
    std::string emoji = utf8char(codePoint);
    // The action holds a pointer to the text and its own copy of the emoji, so it does not depend
    // on the button.
    std::string* text = &target;
    auto* cell = new MenuButton(new Center(new Label(emoji, glm::vec4(1, 1, 1, 1))),
                                [text, emoji] { text->append(emoji); });
    return cell->withoutClosingPopup();
}

std::vector<uint64_t> EmojiButton::listFontEmoji() {
    std::vector<uint64_t> found;
    for (const auto& [codePoint, glyph] : Font::generic.getGlyphs())
        if (utf8isEmoji(codePoint)) found.push_back(codePoint);
    // Sorting makes the grid's order independent of how the font stores its glyphs.
    std::sort(found.begin(), found.end());
    return found;
}

void EmojiButton::onMouseUp(uint8_t button) {
    Widget::onMouseUp(button);
    if (button != 1 || !isMouseInside()) return;
    std::vector<Widget*> rows;
    std::vector<Widget*> cells;
    // Clearing the cells after each row lets the next one start empty.
    auto endRow = [&rows, &cells] {
        rows.push_back(new Row(Layout::WithProportion<1>{}, cells));
        cells.clear();
    };
    for (uint64_t codePoint : listFontEmoji()) {
        cells.push_back(makeEmojiCell(codePoint));
        if (cells.size() == cellsPerRow) endRow();
    }
    // Empty panels fill up a short last row so that its cells line up with those above: 14 emoji
    // give two full rows, then two cells and four panels.
    if (!cells.empty()) {
        while (cells.size() < cellsPerRow) cells.push_back(new Panel(glm::ivec2(0, 0), glm::vec4(0.0f)));
        endRow();
    }
    openPopup(PopupPresentation::relToHost({-65, -74}),
              new ScrollPanel("/emoji-popup/scroll-panel", 72, new Column(rows)));
}
