#include "items/Item.h"

void Item::onUse(LocalWorld&, IWorldActor&, ItemStack&, glm::vec<3, cint<int>>, Side) {}
