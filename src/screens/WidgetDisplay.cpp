/*
 * Turns window events and frames into calls on one widget tree and the popups above it. Focus,
 * drag, popups and cursor are static members of Widget, so all screens share them. Events update
 * the stored mouse position and sendMouse passes it on; presses carry no position, so the widgets
 * must have been told it before. Each frame lays the tree out, resends the position if needed and
 * draws from the tree up to the tool tip. Popups closed by a handler live on until fastUpdate
 * deletes them.
 */
#include "screens/WidgetDisplay.h"

#include <algorithm>
#include <vector>

#include "gui/Widget.h"
#include "platform/SdlKeycodes.h"
#include "render/ContextGuiBackend.h"
#include "render/GraphicsContext.h"
#include "render/GuiPainter.h"
#include "render/GuiScale.h"
#include "render/Material.h"

bool WidgetDisplay::m_isTextInputActive = false;

WidgetDisplay::WidgetDisplay() {
    Widget::focused = nullptr;
    Widget::dragged = nullptr;
}

WidgetDisplay::~WidgetDisplay() = default;

// Takes ownership of the new root. Clearing the flag makes the next drawPartial tell the new tree
// where the mouse is, which has to wait until the tree is laid out.
void WidgetDisplay::setWidget(Widget* newRoot) {
    root.reset(newRoot);
    virtualSize = glm::ivec2(0, 0);
    scroll.reset();
    mouseSentAfterLayout = false;
    Widget::closeAllPopups();
}

void WidgetDisplay::draw(GraphicsContext& context) {
    context.clearGui(1.0f, 1.0f, 1.0f, 1.0f);
    context.beginGui();
    drawScreen(ContextGuiBackend::beginPainter(context));
    context.endGui();
}

void WidgetDisplay::drawScreen(GuiPainter& ctx) {
    const Material& background = Material::menuBackground;
    if (background.width() > 0 && background.height() > 0) {
        // Stretched once over the whole window, not tiled.
        GuiPainter::color = glm::vec4(1, 1, 1, 1);
        ctx.drawMaterial(background, 0, 0, background.width(), background.height(), 0, 0, ctx.getVirtualWidth(),
                         ctx.getVirtualHeight());
    }
    drawPartial(ctx);
}

void WidgetDisplay::fastUpdate() {
    Widget::doPostUpdateCleanup();
    // Before the next events are read, which may come before the next frame (a slow one is skipped).
    syncTextInput();
}

void WidgetDisplay::syncTextInput() { setTextInput(Widget::focused && Widget::focused->isTextInput()); }

void WidgetDisplay::startTextInput() { setTextInput(true); }

// Acts on changes only, so it can be called every frame without restarting the platform's input.
// The flag is static because the platform's state outlasts a single screen.
void WidgetDisplay::setTextInput(bool on) {
    if (on == m_isTextInputActive) return;
    m_isTextInputActive = on;
    SDL_Window* window = GraphicsContext::instance ? GraphicsContext::instance->getWindow() : nullptr;
    if (on)
        sdl::startTextInput(window);
    else
        sdl::stopTextInput(window);
}

void WidgetDisplay::onExposed() {
    // The mouse may have moved while another screen was on top.
    lastMousePos = readMouse();
    sendMouse();
}

int WidgetDisplay::guiScale() {
    return GraphicsContext::instance ? GraphicsContext::instance->getGuiScale() : GuiScale::largest;
}

glm::ivec2 WidgetDisplay::readMouse() {
    int x = 0, y = 0;
    sdl::getMousePosition(x, y);
    // Integer division drops the remainder: at scale 3 the window position (100, 50) becomes (33,
    // 16).
    return glm::ivec2(x, y) / guiScale();
}

void WidgetDisplay::sendMouse() {
    if (!root) return;
    if (!Widget::anyPopupsOpen()) {
        // The tree may be scrolled, so its position is converted first; popups are not scrolled
        // and get theirs as it is.
        root->onMouseMoved(scroll.toTree(lastMousePos));
        return;
    }
    // Nothing under a popup shows hover; only the top popup sees the mouse.
    root->onMouseMoved({-1, -1});
    // The pointers are copied first, so that a handler that opens or closes a popup does not
    // disturb the loop. The layers are kept newest first, which makes index 0 the top one.
    std::vector<Widget*> popups;
    for (const Widget::PopupLayer& layer : Widget::popupLayers) popups.push_back(layer.popup);
    for (size_t i = 0; i < popups.size(); ++i) popups[i]->onMouseMoved(i == 0 ? lastMousePos : glm::ivec2(-1, -1));
}

void WidgetDisplay::handleTab(const SDL_Event& event) {
    std::vector<Widget*> order;
    root->getInternalTabOrder(order);
    if (order.empty()) return;
    const bool backwards = sdl::isShiftInKeyEvent(event);
    auto found = std::find(order.begin(), order.end(), Widget::focused);
    // Without a focused widget in the order, Tab starts at the first and Shift+Tab at the last.
    if (found == order.end()) {
        Widget::focused = backwards ? order.back() : order.front();
    } else {
        size_t i = static_cast<size_t>(found - order.begin());
        // Adding the size before subtracting keeps the unsigned index from wrapping below zero.
        // With 4 widgets, going back from 0 gives (0 + 4 - 1) % 4 = 3, and going on from 3 gives
        // 0.
        Widget::focused = backwards ? order[(i + order.size() - 1) % order.size()] : order[(i + 1) % order.size()];
    }
}

// Keys and text go to the focused widget, presses and the wheel to the top popup or else the root.
// What is not handled here goes to the base class, as does every event while there is no root.
void WidgetDisplay::onEvent(SDL_Event& event) {
    if (!root) {
        Display::onEvent(event);
        return;
    }
    Widget* top = Widget::anyPopupsOpen() ? Widget::getTopPopup() : root.get();
    if (sdl::isWindowFocusLostEvent(event)) {
        Widget::focused = nullptr;
    } else if (sdl::isKeyDownEvent(event)) {
        // F11 and Tab are taken before the focused widget sees them, and so is Escape while a
        // popup is open; with none open, Escape goes to the focused widget like other keys.
        const uint32_t key = static_cast<uint32_t>(sdl::getKeycode(event));
        if (key == KeyF11)
            Display::onEvent(event);
        else if (key == KeyTab)
            handleTab(event);
        else if (key == KeyEscape && Widget::anyPopupsOpen())
            Widget::closeTopPopup();
        else if (Widget::focused)
            Widget::focused->onKeyDown(key);
    } else if (sdl::isKeyUpEvent(event)) {
        if (Widget::focused) Widget::focused->onKeyUp(static_cast<uint32_t>(sdl::getKeycode(event)));
    } else if (sdl::isTextInputEvent(event)) {
        if (Widget::focused) Widget::focused->onTextInput(sdl::getInputText(event));
    } else if (sdl::isMouseMotionEvent(event)) {
        int x, y;
        sdl::getMouseMotionPosition(event, x, y);
        lastMousePos = glm::ivec2(x, y) / guiScale();
        scroll.move(lastMousePos);
        sendMouse();
    } else if (sdl::isMouseButtonDownEvent(event)) {
        // The screen's own scroll bars lie over the tree's edge, under any popup.
        if (top == root.get() && scroll.press(lastMousePos, sdl::getMouseButton(event))) return;
        top->onMouseDown(sdl::getMouseButton(event));
    } else if (sdl::isMouseButtonUpEvent(event)) {
        // A release the scroll bars claim ends here. Otherwise a dragged widget gets it wherever
        // the pointer is by now, so that its drag can end.
        if (scroll.release(sdl::getMouseButton(event))) return;
        if (Widget::dragged)
            Widget::dragged->onMouseUp(sdl::getMouseButton(event));
        else
            top->onMouseUp(sdl::getMouseButton(event));
    } else if (sdl::isMouseWheelEvent(event)) {
        // Cleared before the tree sees the wheel, so that a widget that scrolls its own content
        // can claim the turn. The screen scrolls only when none did and no popup is open.
        Widget::wheelTaken = false;
        top->onScroll(sdl::getWheelAmount(event));
        if (top == root.get() && !Widget::wheelTaken) {
            const glm::ivec2 before = scroll.getOffset();
            scroll.wheel(sdl::getWheelAmount(event));
            // The tree moved under the pointer.
            if (scroll.getOffset() != before) sendMouse();
        }
    } else {
        Display::onEvent(event);
    }
}

void WidgetDisplay::drawPartial(GuiPainter& ctx) {
    if (!root) return;
    // Set back in every frame before the widgets are drawn, so a widget that wants another cursor
    // has to ask for it again each time.
    Widget::setCursor(Material::cursor, {0, 0});
    virtualSize = glm::ivec2(ctx.getVirtualWidth(), ctx.getVirtualHeight());
    scroll.layout(*root, virtualSize);
    if (!mouseSentAfterLayout) {
        // Laid out now: a press before the mouse moves finds what lies under it.
        mouseSentAfterLayout = true;
        lastMousePos = readMouse();
        sendMouse();
    }
    if (Widget::isRequestingMousePosUpdate) {
        Widget::isRequestingMousePosUpdate = false;
        // Popups are laid out first: one opened since the last motion learns
        // where the pointer lies inside it, else a click beside its content
        // could land on a widget that still holds the pointer's old place.
        for (const Widget::PopupLayer& layer : Widget::popupLayers) layer.popup->onResize(virtualSize);
        sendMouse();
    }
    scroll.draw(ctx, *root);
    // Oldest first, so the newest lies on top.
    std::vector<Widget*> popups;
    for (const Widget::PopupLayer& layer : Widget::popupLayers) popups.insert(popups.begin(), layer.popup);
    for (Widget* popup : popups) {
        popup->onResize(virtualSize);
        popup->draw(ctx);
    }
    syncTextInput();
    // Read afresh and not taken from lastMousePos, so that the drawn cursor does not lag behind
    // the last motion event. Subtracting the hot point puts the cursor's active spot, not its
    // corner, on the mouse.
    const glm::ivec2 mouse = readMouse();
    GuiPainter::color = glm::vec4(1, 1, 1, 1);
    if (drawsCursor && Widget::currentCursor)
        ctx.drawMaterial(*Widget::currentCursor, mouse.x - Widget::currentHotPoint.x,
                         mouse.y - Widget::currentHotPoint.y);
    ctx.drawToolTip(mouse.x + 8, mouse.y + 10);
}
