/*
 * Each slot asks its getter for the stack when drawing, and reports the pointer's arrival and
 * departure to a state object shared by the slots. While drawing, the other slots read the hovered
 * slot from that object and compare its stack with their own, which is how matching slots light
 * up. The shared pointer does not own the slot, so a slot withdraws itself when the pointer leaves
 * or when it is destroyed.
 */
#include "gui/widgets/StaticItemSlot.h"

#include <cmath>

#include "core/Sound.h"
#include "gui/Color.h"
#include "gui/PopupPresentation.h"
#include "gui/RuntimeStateCache.h"
#include "gui/ToolTip.h"
#include "ingame/ItemUsagePopup.h"
#include "platform/Sdl.h"
#include "render/GuiPainter.h"

StaticItemSlot::StaticItemSlot(Getter getter)
    : shared(RuntimeStateCache::get<SharedState>("/item-slot-shared")), getter(std::move(getter)) {}

// Other slots call getStack() through this pointer while drawing, so it must not outlive the slot.
// A different slot that has since become the hovered one is left in place.
StaticItemSlot::~StaticItemSlot() {
    if (shared->hovered == this) shared->hovered = nullptr;
}

StaticItemSlot* StaticItemSlot::withEmptyToolTip(std::string text) {
    emptyToolTip = std::move(text);
    return this;
}

StaticItemSlot* StaticItemSlot::withStaticHighlight(glm::vec4 color) {
    staticHighlight = color;
    return this;
}

StaticItemSlot* StaticItemSlot::withUsagePopupEnabled(bool enabled) {
    usagePopupEnabled = enabled;
    return this;
}

void StaticItemSlot::onMouseMoved(glm::ivec2 pos) {
    Widget::onMouseMoved(pos);
    // When the pointer goes from one slot to another and the new one is told first, the old one
    // finds a different slot registered and does not erase it.
    if (isMouseInside())
        shared->hovered = this;
    else if (shared->hovered == this)
        shared->hovered = nullptr;
}

void StaticItemSlot::onMouseUp(uint8_t button) {
    Widget::onMouseUp(button);
    if (!isMouseInside() || !usagePopupEnabled) return;
    if (!sdl::isKeyHeld(SDL_SCANCODE_LCTRL) && !sdl::isKeyHeld(SDL_SCANCODE_RCTRL)) return;
    // One copy serves both the empty test and the pop-up, so the two agree even if the getter's
    // answer changes.
    ItemStack stack = getter();
    if (stack.isEmpty()) {
        Sound::itemClick.play();
        return;
    }
    Sound::pageFlip.play();
    openPopup(PopupPresentation::fullscreenWithMargin(0.15f), new ItemUsagePopup(stack));
}

void StaticItemSlot::onHoveringOverEmpty(GuiPainter& ctx) {
    if (!emptyToolTip.empty()) ctx.createToolTip().addLine(Color::faded, emptyToolTip);
}

void StaticItemSlot::draw(GuiPainter& ctx) {
    // A slow swing of 0.02 either way, repeating about every 19 seconds. It is added after the
    // fade is sampled, so the fade's target stays steady, and alpha is left alone.
    const float pulse = 0.02f * std::sin(static_cast<float>(sdl::getTicks()) / 3000.0f);
    glm::vec4 ring = highlightFade.sample(getHighlight());
    ring += glm::vec4(pulse, pulse, pulse, 0.0f);
    GuiPainter::color = ring;
    ctx.drawRect(3, 6, 14, 14);

    ItemStack stack = getter();
    // Later choices win: featured replaces the plain background, a match with the hovered stack
    // replaces featured, and the slot's own hover excludes both. An empty hovered slot matches
    // nothing.
    glm::vec4 target = Color::widgetBackground;
    if (isMouseInside()) {
        target = Color::selection;
    } else {
        if (isFeatured()) target = Color::featuredItem;
        StaticItemSlot* hovered = shared->hovered;
        if (hovered && hovered != this) {
            ItemStack other = hovered->getStack();
            if (!other.isEmpty() && other.canMergeFrom(stack)) target = Color::secondarySelection;
        }
    }
    glm::vec4 background = backgroundFade.sample(target);
    GuiPainter::color = background;
    ctx.drawRect(4, 7, 12, 12);
    // Dark top and left edges with light bottom and right ones make the cell look sunken. The four
    // strips cover the 12 × 12 border without overlapping, and take their shades from the faded
    // colour so they change along with it.
    GuiPainter::color = Color::shade(background);
    ctx.drawRect(4, 7, 11, 1);
    ctx.drawRect(4, 8, 1, 10);
    GuiPainter::color = Color::tint(background);
    ctx.drawRect(4, 18, 12, 1);
    ctx.drawRect(15, 7, 1, 11);

    stack.draw(ctx, 6, 9);
    if (!isMouseInside()) return;
    if (stack.isEmpty()) {
        onHoveringOverEmpty(ctx);
        return;
    }
    ToolTip& tip = ctx.createToolTip();
    tip.addLine(glm::vec4(1.0f), stack.getDisplayName());
    stack.getExtraToolTipLines(tip);
    getExtraToolTipLines(tip);
}
