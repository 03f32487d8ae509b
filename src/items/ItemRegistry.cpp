#include "items/ItemRegistry.h"

#include "items/Item.h"

ItemRegistry itemRegistry;

void ItemRegistry::registerAllItems() {}

void ItemRegistry::shutdown() {
    for (auto& [name, item] : itemsByName) delete item;
    itemsByName.clear();
}

Item* ItemRegistry::getItemByName(const std::string& name) const {
    auto found = itemsByName.find(name);
    return found == itemsByName.end() ? nullptr : found->second;
}
