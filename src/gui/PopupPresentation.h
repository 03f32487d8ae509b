#pragma once
// Where a popup goes: a rule from the host's position, the screen size and
// the popup's content to the popup's box (position and size, GUI pixels).
#include <functional>
#include <utility>

#include <glm/vec2.hpp>

class Widget;

class PopupPresentation {
public:
    // A margin of the given fraction of the screen on every side.
    static PopupPresentation fullscreenWithMargin(float fraction);
    // At the host position plus offset, as large as the content's minimum size
    // plus the frame; pushed left and up to stay on the screen, never past its
    // top-left corner.
    static PopupPresentation relToHost(glm::ivec2 offset);

    std::pair<glm::ivec2, glm::ivec2> layout(glm::ivec2 hostPosition, glm::ivec2 screenSize, Widget* content) const {
        return function(hostPosition, screenSize, content);
    }

private:
    using LayoutFunction = std::function<std::pair<glm::ivec2, glm::ivec2>(glm::ivec2, glm::ivec2, Widget*)>;
    explicit PopupPresentation(LayoutFunction function) : function(std::move(function)) {}

    LayoutFunction function;
};
