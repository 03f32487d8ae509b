#pragma once
// One ingredient of a recipe: the needed stack, highlighted by whether the
// store holds enough of it, with how many it holds in the tool tip.
#include "gui/widgets/StaticItemSlot.h"

class ItemStore;

class RecipeInputView : public StaticItemSlot {
public:
    RecipeInputView(ItemStore& store, const ItemStack& needed);
    glm::vec4 getHighlight() override;
    void getExtraToolTipLines(ToolTip& tip) override;

private:
    ItemStore& store;
    ItemStack needed;
};
