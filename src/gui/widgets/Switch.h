#pragma once
// An on/off switch bound to a bool, drawn from the 27 × 8 cells of the switch
// sheet (columns: enabled, focused, disabled; rows: off, on). A left click
// flips it with the switch sound; Space or Return flips it silently while
// it has the focus.
#include <functional>

#include "gui/Widget.h"

class Switch : public Widget {
public:
    // The callback runs after every flip with the new value.
    Switch(bool& value, std::function<void(bool)> onChange);

    Switch* enabledIf(std::function<bool()> predicate);
    // The bool it flips.
    const bool& getValue() const { return *target; }

    const bool* getTarget() const { return target; }

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {27, 8}; }
    bool isOn() const { return *target; }
    bool isEnabled() const { return enabled(); }
    void onMouseUp(uint8_t button) override;
    void onKeyDown(uint32_t keycode) override;
    // Only while enabled.
    void getInternalTabOrder(std::vector<Widget*>& order) override;

private:
    void flip();

    bool* target;
    std::function<void(bool)> onChange;
    std::function<bool()> enabled = [] { return true; };
};
