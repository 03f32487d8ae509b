#pragma once
// Shows a widget owned elsewhere, chosen by a callable at every call (it may
// return null: nothing is shown). Operations pass to the target unchanged, in
// the portal's own frame.
#include <functional>

#include "gui/Widget.h"

class Portal : public Widget {
public:
    explicit Portal(std::function<Widget*()> getTarget) : getTarget(std::move(getTarget)) {}

    void onResize(glm::ivec2 newSize) override;
    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override;
    void onMouseMoved(glm::ivec2 pos) override;
    void onMouseUp(uint8_t button) override;
    void onMouseDown(uint8_t button) override;
    void onScroll(int amount) override;
    void getInternalTabOrder(std::vector<Widget*>& order) override;
    // The widget shown, if any.
    void forEachChild(const std::function<void(Widget&)>& visit) override;

private:
    Widget* target() const { return getTarget ? getTarget() : nullptr; }

    std::function<Widget*()> getTarget;
};
