/*
 * Edits the caller's stack through a pointer, so the field shows outside changes at the next draw
 * and the stack must outlive the widget. A click opens the popup, and both its empty button and
 * its picker end in the same choosing step. That step writes the stack before it reports the
 * change.
 */
#include "gui/widgets/ItemFilterDropdown.h"

#include <utility>

#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/ItemDrawing.h"
#include "gui/Panel.h"
#include "gui/PopupPresentation.h"
#include "gui/ToolTip.h"
#include "gui/widgets/Button.h"
#include "ingame/ItemPicker.h"
#include "render/Font.h"
#include "render/GuiPainter.h"

ItemFilterDropdown::ItemFilterDropdown(ItemStack& stack, std::function<void()> changed)
    : target(&stack), onChanged(std::move(changed)) {}

ItemFilterDropdown::~ItemFilterDropdown() = default;

ItemFilterDropdown* ItemFilterDropdown::withEmptyLabel(std::string label) {
    emptyLabel = std::move(label);
    return this;
}

ItemFilterDropdown* ItemFilterDropdown::withoutEmptyOption() {
    // An empty label is the only mark of a missing empty option; it also silences the tool tip of
    // an empty stack.
    emptyLabel.clear();
    return this;
}

ItemFilterDropdown* ItemFilterDropdown::withoutToolTip() {
    showToolTip = false;
    return this;
}

void ItemFilterDropdown::draw(GuiPainter& ctx) {
    // An open popup takes precedence over hovering.
    GuiPainter::color = isHostingPopup() ? glm::vec4(1.0f) : isMouseInside() ? Color::selection : Color::widgetBackground;
    ctx.drawRect(0, 0, currentSize.x, currentSize.y);
    if (target->isEmpty()) {
        GuiPainter::color = Color::faded;
        ctx.drawText(Font::generic, 4, 3, "*");
        if (isMouseInside() && !emptyLabel.empty()) ctx.createToolTip().addLine(Color::faded, emptyLabel);
        return;
    }
    ItemDrawing::drawIcon(ctx, 2, 2, *target);
    const std::string name = target->getDisplayName();
    GuiPainter::color = glm::vec4(1.0f);
    ctx.drawText(Font::generic, 12, 2, name);
    if (showToolTip && isMouseInside()) ctx.createToolTip().addLine(glm::vec4(1.0f), name);
}

void ItemFilterDropdown::onMouseUp(uint8_t button) {
    Widget::onMouseUp(button);
    if (button != 1 || !isMouseInside()) return;
    // A zero-sized transparent panel replaces the button, so the column has the same number of
    // children either way.
    Widget* empty = emptyLabel.empty() ? static_cast<Widget*>(new Panel(glm::ivec2(0, 0), glm::vec4(0.0f)))
                                       : new Button(emptyLabel, [this] { choose(ItemStack()); });
    openPopup(PopupPresentation::relToHost({0, currentSize.y}),
              new Column(empty, Layout::WithProportion<1>{},
                         new ItemPicker([this](const ItemStack& stack) { choose(stack); })));
}

void ItemFilterDropdown::choose(const ItemStack& stack) {
    *target = stack;
    // The stack is copied before this, since the reference may point into the popup's own widgets.
    closePopup();
    // Runs last, so the callback already finds the new stack in place.
    if (onChanged) onChanged();
}
