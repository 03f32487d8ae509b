#include "items/ItemRegistry.h"

#include "blocks/BlockRegistry.h"
#include "items/BlockItem.h"
#include "items/Item.h"
#include "items/ItemStack.h"

ItemRegistry itemRegistry;

ItemRegistry::ItemRegistry() = default;
ItemRegistry::~ItemRegistry() = default;

void ItemRegistry::add(std::string name, std::unique_ptr<Item> kind) {
    items.insert_or_assign(std::move(name), std::move(kind));
}

Item* ItemRegistry::getItemByName(std::string_view name) const {
    auto found = items.find(name);
    return found == items.end() ? nullptr : found->second.get();
}

void ItemRegistry::getAllStacks(std::vector<ItemStack>& out) const {
    for (const auto& [name, kind] : items)
        if (name != "main:block")
            out.emplace_back(kind.get(), 1);
    blockRegistry.getAllStacks(out);
}

// The item table grows with the item kinds; the block item is the first.
void ItemRegistry::registerAllItems() {
    registerItem<BlockItem>("main:block");
}

void ItemRegistry::shutdown() {
    items.clear();
}
