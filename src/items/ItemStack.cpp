#include "items/ItemStack.h"

#include "items/Item.h"
#include "items/ItemRegistry.h"

ItemStack::ItemStack(Item* item, int count) : item(item), count(item ? count : 0) {}

ItemStack::ItemStack(const std::string& itemName, int count) : ItemStack(itemRegistry.getItemByName(itemName), count) {}

ItemStack::ItemStack(const ItemStack& other) : item(other.item), count(other.count) {
    if (item) item->copyState(*this, other);
}

ItemStack& ItemStack::operator=(const ItemStack& other) {
    if (this == &other) return *this;
    if (item) item->destroyState(state);
    state = nullptr;
    item = other.item;
    count = other.count;
    if (item) item->copyState(*this, other);
    return *this;
}

ItemStack::~ItemStack() {
    if (item) item->destroyState(state);
}
