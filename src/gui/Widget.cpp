/*
 * Keeps the toolkit's shared state consistent while widgets take the focus, open and close popups,
 * and are destroyed. A closed popup leaves popupLayers at once but is only queued for deletion, so
 * its own event handler can close it and still return normally. doPostUpdateCleanup frees the
 * queue later and must run when no handler of a closed popup is still active.
 */
#include "gui/Widget.h"

#include "core/Log.h"
#include "gui/PopupContainer.h"

Widget* Widget::focused = nullptr;
Widget* Widget::dragged = nullptr;
bool Widget::isRequestingMousePosUpdate = false;
bool Widget::wheelTaken = false;
Material* Widget::currentCursor = nullptr;
glm::ivec2 Widget::currentHotPoint{0, 0};
std::list<Widget::PopupLayer> Widget::popupLayers;
std::vector<Widget*> Widget::cleanupQueue;

// The derived part is already gone here, so onPopupClosed would reach only the empty base version.
// Clearing the statics keeps later events from following a dangling pointer.
Widget::~Widget() {
    if (focused == this) focused = nullptr;
    for (auto it = popupLayers.begin(); it != popupLayers.end();) {
        if (it->host == this) {
            cleanupQueue.push_back(it->popup);
            it = popupLayers.erase(it);
        } else {
            ++it;
        }
    }
    if (dragged == this) dragged = nullptr;
}

void Widget::onResize(glm::ivec2 newSize) { currentSize = newSize; }

void Widget::onMouseMoved(glm::ivec2 pos) { mousePos = pos; }

void Widget::onMouseUp(uint8_t) {
    if (dragged == this) dragged = nullptr;
}

void Widget::onMouseDown(uint8_t button) {
    // Uses the position of the last onMouseMoved; a click outside leaves the focus as it was.
    if (!isMouseInside()) return;
    focused = this;
    if (button == 1) dragged = this;
}

void Widget::onKeyDown(uint32_t) {}

void Widget::onKeyUp(uint32_t) {}

void Widget::onScroll(int) {}

bool Widget::isTextInput() { return false; }

void Widget::onTextInput(std::string) {}

void Widget::onPopupClosed() {}

void Widget::getInternalTabOrder(std::vector<Widget*>&) {}

void Widget::forEachChild(const std::function<void(Widget&)>&) {}

bool Widget::isMouseInside() const {
    // A width of 10 accepts 0 to 9. The initial position (-1, -1) counts as outside.
    return mousePos.x >= 0 && mousePos.y >= 0 && mousePos.x < currentSize.x && mousePos.y < currentSize.y;
}

void Widget::focus() { focused = this; }

bool Widget::isFocused() const { return focused == this; }

bool Widget::isHostingPopup() const {
    for (const PopupLayer& layer : popupLayers)
        if (layer.host == this) return true;
    return false;
}

void Widget::openPopup(const PopupPresentation& presentation, Widget* content) {
    // A layer leaves the list (or gets its new popup) before its host hears of
    // the close, so a host that reopens from onPopupClosed never queues a
    // popup twice.
    for (PopupLayer& layer : popupLayers) {
        // A host has one layer at most: a match is replaced and the function returns, so
        // push_front is reached only by a host without a popup.
        if (layer.host != this) continue;
        // Replaced in place: popups opened after it stay above the new one.
        Widget* old = layer.popup;
        layer.popup = new PopupContainer(absPos, presentation, content);
        cleanupQueue.push_back(old);
        isRequestingMousePosUpdate = true;
        // Nothing touches the loop after this call, because the callback may itself open or close
        // popups.
        onPopupClosed();
        return;
    }
    popupLayers.push_front({this, new PopupContainer(absPos, presentation, content)});
    isRequestingMousePosUpdate = true;
}

void Widget::closePopup() {
    int closed = 0;
    for (auto it = popupLayers.begin(); it != popupLayers.end();) {
        if (it->host == this) {
            cleanupQueue.push_back(it->popup);
            it = popupLayers.erase(it);
            ++closed;
        } else {
            ++it;
        }
    }
    if (closed > 0) isRequestingMousePosUpdate = true;
    // Hosts are told after the loop, since a callback that changes popupLayers could invalidate
    // the iterator.
    for (int i = 0; i < closed; ++i) onPopupClosed();
}

bool Widget::anyPopupsOpen() { return !popupLayers.empty(); }

Widget* Widget::getTopPopup() { return popupLayers.empty() ? nullptr : popupLayers.front().popup; }

void Widget::closeTopPopup() {
    if (popupLayers.empty()) crash("closeTopPopup called when there is no popup");
    // Copied, because a reference to the front would dangle after pop_front.
    PopupLayer top = popupLayers.front();
    popupLayers.pop_front();
    cleanupQueue.push_back(top.popup);
    isRequestingMousePosUpdate = true;
    top.host->onPopupClosed();
}

void Widget::closeAllPopups() {
    std::list<PopupLayer> layers;
    // The shared list is empty before any host is told, so a popup opened from onPopupClosed
    // survives. Hosts inside other closed popups are still alive, as those are only queued.
    layers.swap(popupLayers);
    if (!layers.empty()) isRequestingMousePosUpdate = true;
    for (const PopupLayer& layer : layers) {
        cleanupQueue.push_back(layer.popup);
        layer.host->onPopupClosed();
    }
}

void Widget::doPostUpdateCleanup() {
    // Deleting a popup can queue more (its content hosted popups of its own):
    // those are deleted in the same pass.
    while (!cleanupQueue.empty()) {
        std::vector<Widget*> batch;
        // Destructors append to cleanupQueue, so the loop must run over a separate vector.
        batch.swap(cleanupQueue);
        for (Widget* widget : batch) delete widget;
    }
}

void Widget::setCursor(Material& cursor, glm::ivec2 hotPoint) {
    // Only the address is kept, so the material must outlive its use; a later call replaces the
    // choice.
    currentCursor = &cursor;
    currentHotPoint = hotPoint;
}
