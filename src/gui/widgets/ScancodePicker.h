#pragma once
// The key-binding field: a 64 × 12 box showing the name of the key bound to
// one input action. While it has the focus, the next released key other than
// Escape is bound to the action (taken from any action that had it) and the
// settings are saved; any released key ends the capture.
#include <string>

#include "gui/Widget.h"

class ScancodePicker : public Widget {
public:
    explicit ScancodePicker(std::string actionName) : actionName(std::move(actionName)) {}

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {64, 12}; }
    void onKeyUp(uint32_t keycode) override;

    // SDL's name of the key bound to the action; empty when there is none.
    std::string getShownName() const;

private:
    std::string actionName;
};
