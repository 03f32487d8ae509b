/*
 * Shows one page at a time below a strip of tabs and passes input on to that page's content. The
 * shown index comes from a stored choice clamped to the page count, so drawing, mouse, wheel and
 * tab order all agree on it. A left click in the strip writes the choice; the next draw or event
 * then uses the new page. Drawing and mouse input share one content offset, (2, 17), and have to
 * be changed together.
 */
#include "gui/TabList.h"

#include <algorithm>

#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/Page.h"
#include "gui/RuntimeStateCache.h"
#include "gui/ToolTip.h"
#include "render/GuiPainter.h"

namespace {
constexpr int tabListPitch = 18; // a tab and the gap after it
constexpr int tabListTabWidth = 16;
const glm::vec4 tabListWhite{1, 1, 1, 1};
} // namespace

// Defined here because Page is only forward-declared in the header and deleting needs the complete
// type.
TabList::~TabList() {
    for (Page* page : pages) delete page;
}

void TabList::initState(const std::string& key) { state = RuntimeStateCache::get<State>(key); }

// Needs at least one page, since size() - 1 wraps round on an empty list; callers test for that
// first. With three pages a stored 7 gives 2, and the stored value itself stays 7.
size_t TabList::currentIndex() const {
    // Compared unsigned: a negative stored value counts as beyond the end.
    return std::min(static_cast<size_t>(static_cast<unsigned>(state->current)), pages.size() - 1);
}

Page* TabList::getCurrentPage() const { return pages.empty() ? nullptr : pages[currentIndex()]; }

glm::ivec2 TabList::getMinSize() {
    glm::ivec2 widest(0, 0);
    for (Page* page : pages) widest = glm::max(widest, page->content->getMinSize());
    // Three pages whose widest content is 40 x 30 need max(44, 18 * 3) = 54 by 50.
    return {std::max(widest.x + 4, tabListPitch * static_cast<int>(pages.size())), widest.y + 20};
}

void TabList::onResize(glm::ivec2 newSize) {
    Widget::onResize(newSize);
    // Hidden pages are sized too, so a newly chosen one is ready. 100 x 100 leaves 96 x 81, the
    // clip size used in draw.
    for (Page* page : pages) page->content->onResize(newSize - glm::ivec2(4, 19));
}

void TabList::draw(GuiPainter& ctx) {
    const int w = currentSize.x, h = currentSize.y;
    GuiPainter::color = tabListWhite;
    ctx.drawRect(0, h - 1, w, 1);
    ctx.drawRect(0, 16, 1, h - 16);
    ctx.drawRect(w - 1, 16, 1, h - 16);
    GuiPainter::color = Color::innerBackground;
    ctx.drawRect(1, 16, w - 2, h - 17);
    if (pages.empty()) return;
    const size_t shown = currentIndex();
    for (size_t i = 0; i < pages.size(); ++i) {
        const int x = tabListPitch * static_cast<int>(i);
        if (i == shown) {
            GuiPainter::color = Color::innerBackground;
            ctx.drawRect(x + 1, 1, 14, 15);
            GuiPainter::color = tabListWhite;
            ctx.drawRect(x, 0, 16, 1);
            ctx.drawRect(x, 0, 1, 16);
            ctx.drawRect(x + 15, 0, 1, 16);
            // The shown tab has no bottom edge: its face reaches row 15 and runs into the body.
            // Just the 2-pixel gap after it gets a line, while other tabs draw all 18 pixels.
            ctx.drawRect(x + 16, 15, 2, 1);
        } else {
            GuiPainter::color = Color::faded;
            ctx.drawRect(x, 0, 16, 1);
            ctx.drawRect(x, 0, 1, 16);
            ctx.drawRect(x + 15, 0, 1, 16);
            GuiPainter::color = Color::tabBackground;
            ctx.drawRect(x + 1, 1, 14, 14);
            GuiPainter::color = tabListWhite;
            ctx.drawRect(x, 15, 18, 1);
        }
        GuiPainter::color = tabListWhite;
        ctx.drawMaterial(*pages[i]->icon, x + 4, 4);
        if (mousePos.x > x && mousePos.x < x + tabListTabWidth && mousePos.y >= 0 && mousePos.y <= 15)
            ctx.createToolTip().addLine(tabListWhite, pages[i]->title);
    }
    GuiPainter::color = tabListWhite;
    ctx.drawRect(tabListPitch * static_cast<int>(pages.size()), 15, w, 1);
    ctx.pushViewport();
    ctx.clipViewport({2, 17}, {w - 4, h - 19});
    Widget* content = pages[shown]->content;
    // Taken after clipping, when {0, 0} is the content's corner, and before its draw, so popups it
    // opens are placed correctly.
    content->absPos = ctx.getAbsPos({0, 0});
    content->draw(ctx);
    ctx.popViewport();
}

void TabList::onMouseMoved(glm::ivec2 pos) {
    Widget::onMouseMoved(pos);
    // Over the strip the shifted y is negative, which the content's isMouseInside counts as
    // outside.
    if (Page* page = getCurrentPage()) page->content->onMouseMoved(pos - glm::ivec2(2, 17));
}

void TabList::onMouseUp(uint8_t button) {
    Widget::onMouseUp(button);
    if (Page* page = getCurrentPage()) page->content->onMouseUp(button);
}

void TabList::onMouseDown(uint8_t button) {
    if (pages.empty()) return;
    // Without the x >= 0 test, -5 / 18 would truncate to 0 and pick the first tab.
    if (button == 1 && mousePos.x >= 0 && mousePos.y >= 0 && mousePos.y <= 15) {
        Widget::onMouseDown(button);
        const int i = mousePos.x / tabListPitch;
        // x = 34 gives tab 1 with remainder 16, which is the gap, so nothing is chosen.
        if (i < static_cast<int>(pages.size()) && mousePos.x % tabListPitch < tabListTabWidth) {
            if (static_cast<size_t>(i) != currentIndex()) Sound::pageFlip.play();
            state->current = i;
        }
        return;
    }
    getCurrentPage()->content->onMouseDown(button);
}

void TabList::onScroll(int amount) {
    if (Page* page = getCurrentPage()) page->content->onScroll(amount);
}

void TabList::forEachChild(const std::function<void(Widget&)>& visit) {
    for (Page* page : pages) visit(*page->content);
}

// Hidden pages are left out, so the keyboard cannot reach widgets that are not drawn.
void TabList::getInternalTabOrder(std::vector<Widget*>& order) {
    if (Page* page = getCurrentPage()) page->content->getInternalTabOrder(order);
}
