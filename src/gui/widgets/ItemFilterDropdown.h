#pragma once
// A small field showing one chosen item stack of the panel's (an empty
// stack meaning any item). A left click opens the item picker below it,
// headed by a button for the empty choice; choosing sets the stack, closes
// the popup and runs the change callback.
#include <functional>
#include <string>

#include "gui/Widget.h"
#include "items/ItemStack.h"

class ItemFilterDropdown : public Widget {
public:
    ItemFilterDropdown(ItemStack& target, std::function<void()> onChanged);
    ~ItemFilterDropdown() override;

    // The caption of the empty choice; an empty label offers none.
    ItemFilterDropdown* withEmptyLabel(std::string label);
    ItemFilterDropdown* withoutEmptyOption();
    // No tool tip for a chosen stack; the empty one still shows its label.
    ItemFilterDropdown* withoutToolTip();

    const ItemStack* getTarget() const { return target; }

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {12, 12}; }
    void onMouseUp(uint8_t button) override;

private:
    void choose(const ItemStack& stack);

    ItemStack* target;
    std::function<void()> onChanged;
    std::string emptyLabel = "(Any item)";
    bool showToolTip = true;
};
