#pragma once
// The built-in crafting recipes.
#include <cstddef>

class ItemRecipeRegistry {
public:
    void registerAllRecipes();
    void shutdown();
    // The number of registered recipes; none are registered yet.
    size_t getRuleCount() const { return 0; }
};

extern ItemRecipeRegistry itemRecipeRegistry;
