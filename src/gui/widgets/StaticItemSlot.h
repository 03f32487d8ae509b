#pragma once
// The 20 × 21 cell that shows one item stack, read from a getter at every
// draw: its background, a highlight ring, the stack with its count, and a
// tool tip of the stack's name and lines. Slots whose stack would combine
// with the hovered one light up. Subclasses bind it to a controller's slot,
// make it a button, a recipe ingredient or a cell of the usage help.
// Ctrl+click on a slot opens the usage pop-up of its stack.
#include <functional>
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "gui/StandardLerping.h"
#include "gui/Widget.h"
#include "items/ItemStack.h"

class ToolTip;

class StaticItemSlot : public Widget {
public:
    // The one hovered slot of all screens.
    struct SharedState {
        StaticItemSlot* hovered = nullptr;
    };
    using Getter = std::function<ItemStack()>;

    explicit StaticItemSlot(Getter getter);
    ~StaticItemSlot() override;

    StaticItemSlot* withEmptyToolTip(std::string text);
    StaticItemSlot* withStaticHighlight(glm::vec4 color);
    StaticItemSlot* withUsagePopupEnabled(bool enabled);

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {20, 21}; }
    void onMouseMoved(glm::ivec2 pos) override;
    // Any button with a Control key held and the pointer inside opens the
    // usage pop-up for a filled slot, when enabled.
    void onMouseUp(uint8_t button) override;

    virtual glm::vec4 getHighlight() { return staticHighlight; }
    virtual void getExtraToolTipLines(ToolTip&) {}
    virtual void onHoveringOverEmpty(GuiPainter& ctx);
    virtual bool isFeatured() { return false; }

    ItemStack getStack() const { return getter(); }

protected:
    std::string emptyToolTip;

private:
    std::shared_ptr<SharedState> shared;
    Getter getter;
    StandardLerping<glm::vec4> backgroundFade;
    StandardLerping<glm::vec4> highlightFade;
    glm::vec4 staticHighlight{0.0f};
    bool usagePopupEnabled = true;
};
