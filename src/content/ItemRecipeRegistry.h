#pragma once
// The built-in crafting recipes.

class ItemRecipeRegistry {
public:
    void registerAllRecipes();
    void shutdown();
};

extern ItemRecipeRegistry itemRecipeRegistry;
