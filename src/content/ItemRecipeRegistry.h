#pragma once
// The built-in crafting recipes; a recipe's id is its index. Filled once at
// start-up, read only afterwards.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/ItemRecipe.h"

class ItemRecipeRegistry {
public:
    void registerAllRecipes();
    void shutdown();

    // Null for an id that names no recipe.
    ItemRecipe* getRecipeByID(uint32_t id) const;
    // The recipes of that level or lower that match the query, in id order.
    std::vector<ItemRecipe*> search(ItemRecipe::Level level, const std::string& query) const;
    int getTotalRecipes() const { return static_cast<int>(recipes.size()); }
    size_t getRuleCount() const { return recipes.size(); }

private:
    // A new recipe with the next id (1 to 6 inputs).
    ItemRecipe* registerRecipe(ItemRecipe::Level level, ItemStack output, std::vector<ItemStack> inputs);

    std::vector<std::unique_ptr<ItemRecipe>> recipes;
};

extern ItemRecipeRegistry itemRecipeRegistry;
