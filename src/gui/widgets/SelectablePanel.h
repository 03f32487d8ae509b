#pragma once
// One row of a list box: the entry's widget on a background that shows the
// selection and the hover. A left click selects the row (with the select
// sound); a second left click on the selected row within 1000 ms activates
// it; a right click selects it silently and opens its context menu at the
// pointer.
#include <cstdint>
#include <functional>

#include <glm/vec4.hpp>

#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/Layout.h"
#include "gui/PopupPresentation.h"
#include "gui/StandardLerping.h"
#include "gui/ToolTip.h"
#include "platform/Sdl.h"
#include "render/GuiPainter.h"

template <typename T>
class SelectablePanel : public Layout {
public:
    using Activate = std::function<void(T)>;
    using FillToolTip = std::function<void(T, ToolTip&)>;
    using ContextMenu = std::function<Widget*(T)>;

    SelectablePanel(T& selected, T value, glm::vec4 color, Widget* content, Activate onActivate, FillToolTip toolTip)
        : Layout(content), selected(&selected), value(std::move(value)), color(color),
          onActivate(std::move(onActivate)), toolTip(std::move(toolTip)) {}

    SelectablePanel* withContextMenu(ContextMenu builder) {
        contextMenu = std::move(builder);
        return this;
    }

    void draw(GuiPainter& ctx) override {
        GuiPainter::color = backgroundLerp.sample(*selected == value ? Color::selection : color);
        ctx.drawRect(0, 0, currentSize.x, currentSize.y);
        GuiPainter::color = hoverLerp.sample(isMouseInside() ? Color::hoverColor : glm::vec4(0, 0, 0, 0));
        ctx.drawRect(0, 0, currentSize.x, currentSize.y);
        if (isMouseInside()) toolTip(value, ctx.createToolTip());
        Layout::draw(ctx);
    }
    glm::ivec2 getMinSize() override { return children.front().widget->getMinSize() + 2; }
    void layout() override {
        children.front().offset = glm::ivec2(1, 1);
        children.front().widget->onResize(currentSize - 2);
    }
    void onMouseDown(uint8_t button) override {
        if (button == 1 && isMouseInside()) {
            const uint32_t now = static_cast<uint32_t>(sdl::getTicks());
            const uint32_t elapsed = now - lastClickTicks;
            lastClickTicks = now;
            if (!(*selected == value)) {
                Sound::select.play();
                *selected = value;
            } else if (elapsed < 1000) {
                onActivate(value);
            }
        }
        Layout::onMouseDown(button);
    }
    void onMouseUp(uint8_t button) override {
        if (button == 3 && isMouseInside()) {
            *selected = value;
            if (Widget* menu = contextMenu(value)) openPopup(PopupPresentation::relToHost(mousePos), menu);
        }
        Layout::onMouseUp(button);
    }

private:
    T* selected;
    T value;
    glm::vec4 color;
    Activate onActivate;
    FillToolTip toolTip;
    ContextMenu contextMenu = [](T) -> Widget* { return nullptr; };
    uint32_t lastClickTicks = 0;
    StandardLerping<glm::vec4> backgroundLerp;
    StandardLerping<glm::vec4> hoverLerp;
};
