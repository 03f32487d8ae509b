#pragma once
// A vertical scrolling viewport over one child that may be taller than the
// panel: the wheel scrolls it 12 GUI pixels a step and a 4-pixel bar at the
// right edge drags it. The offset lives in an integer that may outlive the
// panel (the caller's, or the state cache's under a key), so a rebuilt list
// keeps its position.
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "gui/Layout.h"

class ScrollPanel : public Layout {
public:
    ScrollPanel(int& scroll, int minHeight, Widget* child);
    ScrollPanel(int minHeight, Widget* child);
    ScrollPanel(const std::string& stateKey, int minHeight, Widget* child);

    ScrollPanel* withBackgroundColor(glm::vec4 color);

    void draw(GuiPainter& ctx) override;
    // The child's minimum width plus the bar's column, and the given minimum height.
    glm::ivec2 getMinSize() override;
    void onMouseMoved(glm::ivec2 pos) override;
    void onMouseUp(uint8_t button) override;
    void onMouseDown(uint8_t button) override;
    // Scrolls with the mouse over the panel; never passed to the child.
    void onScroll(int amount) override;
    void layout() override;

private:
    int contentHeight();
    int maxScroll();
    void clampScroll();

    int minHeight;
    int* scroll;
    int ownScroll = 0;
    int dragStartY = 0;
    bool dragging = false;
    int dragStartScroll = 0;
    glm::vec4 backgroundColor;
    std::shared_ptr<int> sharedScroll; // keeps a state cache integer alive
};
