#pragma once
// The root widget of one popup layer: it covers the screen, frames the
// content in the box its presentation gives, and closes the popup when the
// left button is clicked outside the content.
#include "gui/Layout.h"
#include "gui/PopupPresentation.h"

class PopupContainer : public Layout {
public:
    // Takes ownership of the content; made only by Widget::openPopup.
    PopupContainer(glm::ivec2 hostPosition, const PopupPresentation& presentation, Widget* content)
        : Layout(content), hostPosition(hostPosition), presentation(presentation) {}

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override;
    void onMouseUp(uint8_t button) override;
    void layout() override;

private:
    glm::ivec2 hostPosition; // where the host was when the popup opened
    PopupPresentation presentation;
};
