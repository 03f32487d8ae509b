#pragma once
// A small swatch bound to a caller's colour. Any mouse button pressed inside
// it, or Space or Return while it has the focus, opens a popup below it with
// sliders for red, green and blue; every drag step changes the bound colour
// at once and runs the change callback. The colour is always opaque: drawing
// the swatch sets its alpha to 255.
#include <functional>

#include <glm/vec4.hpp>

#include "core/RGBABytes.h"
#include "gui/StandardLerping.h"
#include "gui/Widget.h"

class ColorSelector : public Widget {
public:
    // The colour must outlive the selector and its popup.
    explicit ColorSelector(RGBABytes& color) : target(&color) {}

    ColorSelector* withChangedCallback(std::function<void()> callback);

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {16, 8}; }
    void onMouseDown(uint8_t button) override;
    void onKeyDown(uint32_t keycode) override;
    void getInternalTabOrder(std::vector<Widget*>& order) override;

private:
    void activate();

    RGBABytes* target;
    std::function<void()> changedCallback = [] {};
    StandardLerping<glm::vec4> outlineFade;
};
