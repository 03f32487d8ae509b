#pragma once
// The crafting recipes: those that make the stack, those that take it as an
// input, and, for the construction and engineering table blocks, every
// recipe that station makes.
#include "ingame/ItemUsageProvider.h"

class ItemRecipe;

class ConstructionUsageProvider : public ItemUsageProvider {
public:
    void getItemUsages(const ItemStack& stack, ItemUsageRequest& request) override;

private:
    // The level of the station the stack is, or -1.
    static int getMaxLevelToAlwaysShow(const ItemStack& stack);
    static Widget* makeRecipeHeader(const ItemRecipe& recipe, ItemUsageRequest& request);
    static Widget* makeRecipePanel(const ItemRecipe& recipe, ItemUsageRequest& request);
};
