#include "content/ItemRecipeRegistry.h"

ItemRecipeRegistry itemRecipeRegistry;

void ItemRecipeRegistry::registerAllRecipes() {}
void ItemRecipeRegistry::shutdown() {}
