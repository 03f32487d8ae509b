#pragma once
// One entry of a popup menu: a row that lights up under the mouse, runs its
// action on a left click and then closes the menu.
#include <functional>
#include <string>

#include <glm/vec4.hpp>

#include "gui/Layout.h"
#include "gui/StandardLerping.h"

class MenuButton : public Layout {
public:
    MenuButton(Widget* face, std::function<void()> action);
    // The face is the text as a white label.
    MenuButton(const std::string& text, std::function<void()> action);

    MenuButton* enabledIf(std::function<bool()> condition);
    MenuButton* withoutClosingPopup();

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override;
    void onMouseUp(uint8_t button) override;
    // Focus and drag only; the face is not told.
    void onMouseDown(uint8_t button) override;
    void layout() override;

private:
    std::function<void()> action;
    StandardLerping<glm::vec4> highlight;
    std::function<bool()> enabledCondition = [] { return true; };
    bool closesPopup = true;
};
