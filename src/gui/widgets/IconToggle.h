#pragma once
// A square icon button standing for one value of a shared variable: toggles
// bound to one variable form a radio group. The toggle whose value equals the
// variable is drawn selected; a left click assigns its value (also when it
// already was) and runs the change callback.
#include <functional>
#include <string>

#include <glm/vec4.hpp>

#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/StandardLerping.h"
#include "gui/ToolTip.h"
#include "gui/Widget.h"
#include "render/GuiPainter.h"
#include "render/Material.h"

template <typename T>
class IconToggle : public Widget {
public:
    IconToggle(T& variable, T value, Material& icon) : target(&variable), ownValue(std::move(value)), icon(icon) {}

    IconToggle* withChangedCallback(std::function<void()> callback) {
        changed = std::move(callback);
        return this;
    }
    IconToggle* withToolTip(std::string text) {
        toolTip = std::move(text);
        return this;
    }

    glm::ivec2 getMinSize() override { return {icon.width() + 4, icon.height() + 4}; }

    const T* getTarget() const { return target; }
    const T& getValue() const { return ownValue; }
    void draw(GuiPainter& ctx) override {
        const int w = currentSize.x, h = currentSize.y;
        GuiPainter::color = backgroundFade.sample(*target == ownValue ? Color::selection : Color::widgetBackground);
        ctx.drawRect(0, 0, w, h);
        GuiPainter::color = glm::vec4(1, 1, 1, 1);
        ctx.drawMaterial(icon, 2, 2);
        GuiPainter::color = outlineFade.sample(isMouseInside() ? Color::focused : glm::vec4(0, 0, 0, 0));
        ctx.drawRect(0, 0, 1, h);
        ctx.drawRect(w - 1, 0, 1, h);
        ctx.drawRect(1, 0, w - 2, 1);
        ctx.drawRect(1, h - 1, w - 2, 1);
        if (isMouseInside() && !toolTip.empty()) ctx.createToolTip().addLine(glm::vec4(1, 1, 1, 1), toolTip);
    }
    void onMouseUp(uint8_t button) override {
        Widget::onMouseUp(button);
        if (button != 1 || !isMouseInside()) return;
        Sound::select.play();
        *target = ownValue;
        changed();
    }

private:
    T* target;
    T ownValue;
    Material& icon;
    StandardLerping<glm::vec4> backgroundFade;
    StandardLerping<glm::vec4> outlineFade;
    std::function<void()> changed = [] {};
    std::string toolTip;
};
