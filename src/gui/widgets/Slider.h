/*
 * Edits a variable of the caller in place. A left press inside starts a drag and sets the value at
 * once, moves go on setting it, and releasing the left button ends the drag wherever the pointer
 * is. Both paths go through updateValue, which writes the variable and then runs the callback;
 * draw works the knob's place out from the variable again, so changes made elsewhere show as well.
 */
#pragma once
// A horizontal bar with a knob, dragged with the left button: the pointer's
// share of the width maps linearly onto [minimum, maximum] (single precision,
// truncated), also beyond both ends while dragging. The caption shows the
// value, converted to D, through a "$+" format.
#include <algorithm>
#include <functional>
#include <string>

#include "core/Format.h"
#include "core/Log.h"
#include "gui/Color.h"
#include "gui/Widget.h"
#include "render/Font.h"
#include "render/GuiPainter.h"
#include "render/TextLayout.h"

template <typename T, typename D = T>
class Slider : public Widget {
public:
    // The slider stores the address of value, so that variable must outlive it.
    Slider(T& value, T minimum, T maximum, std::string captionFormat, std::function<void()> onChange)
        : target(&value), minimum(minimum), maximum(maximum), captionFormat(std::move(captionFormat)),
          onChange(std::move(onChange)) {}

    glm::ivec2 getMinSize() override { return {100, 12}; }
    const T& getValue() const { return *target; }
    void draw(GuiPainter& ctx) override {
        const int w = currentSize.x, h = currentSize.y;
        GuiPainter::color = glm::vec4(1, 1, 1, 1);
        ctx.drawRect(0, 0, w, h);
        GuiPainter::color = glm::vec4(0, 0, 0, 1);
        ctx.drawRect(1, 1, w - 2, h - 2);
        // The range must not be empty, since its size is the divisor.
        const float share = (static_cast<float>(*target) - static_cast<float>(minimum)) /
                            (static_cast<float>(maximum) - static_cast<float>(minimum));
        GuiPainter::color = Color::action;
        // w - 6 leaves room for two border pixels and the 4-pixel knob: at width 100 the knob
        // starts at 1 for the minimum and at 95 for the maximum.
        ctx.drawRect(1 + static_cast<int>(share * static_cast<float>(w - 6)), 1, 4, h - 2);
        const std::string caption = formatString(captionFormat.c_str(), static_cast<D>(*target));
        const glm::ivec2 size = TextLayout::measure(Font::generic, caption);
        GuiPainter::color = glm::vec4(1, 1, 1, 1);
        ctx.drawText(Font::generic, (w - size.x) / 2, (h - size.y) / 2, caption);
    }
    void onMouseDown(uint8_t button) override {
        Widget::onMouseDown(button);
        if (button != 1 || !isMouseInside()) return;
        dragging = true;
        updateValue();
    }
    void onMouseMoved(glm::ivec2 pos) override {
        Widget::onMouseMoved(pos);
        if (dragging) updateValue();
    }
    void onMouseUp(uint8_t button) override {
        Widget::onMouseUp(button);
        if (button == 1) dragging = false;
    }

private:
    void updateValue() {
        float f = static_cast<float>(mousePos.x) / static_cast<float>(currentSize.x);
        // Holds the value at the ends once a drag leaves the bar. With a width of 100 and an int
        // range of 0 to 10, pointer x 57 gives 5.7, stored as 5, and x 100 or more gives 10.
        f = std::max(std::min(f, 1.0f), 0.0f);
        *target = static_cast<T>(f * (static_cast<float>(maximum) - static_cast<float>(minimum)) +
                                 static_cast<float>(minimum));
        if (!onChange) crash("Slider without a change callback.");
        // Runs after the variable is written, so the callback sees the new value; it also runs
        // when a move leaves the value the same.
        onChange();
    }

    T* target;
    T minimum;
    T maximum;
    std::string captionFormat;
    std::function<void()> onChange;
    bool dragging = false;
};
