#pragma once
// A leaf widget for toolkit tests: a fixed minimum size, an optional place
// in the tab order, and a log of what reached it.
#include <functional>
#include <string>
#include <vector>

#include "gui/Widget.h"

namespace testutil {

class ProbeWidget : public Widget {
public:
    explicit ProbeWidget(std::string name, glm::ivec2 minSize = {10, 10}, bool focusable = false)
        : name(std::move(name)), minSize(minSize), focusable(focusable) {}
    ~ProbeWidget() override;

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return minSize; }
    void onMouseMoved(glm::ivec2 pos) override;
    void onMouseUp(uint8_t button) override;
    void onMouseDown(uint8_t button) override;
    void onKeyDown(uint32_t keycode) override;
    void onKeyUp(uint32_t keycode) override;
    void onScroll(int amount) override;
    void onTextInput(std::string text) override;
    void onPopupClosed() override;
    void getInternalTabOrder(std::vector<Widget*>& order) override;

    glm::ivec2 getMousePos() const { return mousePos; }
    // Opens a popup from this widget (the base keeps openPopup to widgets).
    void open(const PopupPresentation& presentation, Widget* content) { openPopup(presentation, content); }
    bool hosting() const { return isHostingPopup(); }

    std::string name;
    glm::ivec2 minSize;
    bool focusable;
    std::function<void()> onClosed; // run from onPopupClosed
    // "<name> <event>" lines of every probe, in order; cleared by the tests.
    static std::vector<std::string> log;
};

} // namespace testutil
