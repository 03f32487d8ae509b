/*
 * Fills the state hooks with constant answers, as there is nothing to copy, free or compare.
 */
#include "items/StatelessItem.h"

#include <utility>

StatelessItem::StatelessItem(std::string name, std::string displayName)
    : Item(std::move(name)), displayName(std::move(displayName)) {}

void StatelessItem::serializeState(std::vector<uint8_t>& out, const ItemStack&) const {
    out.push_back(0);
}

size_t StatelessItem::deserializeState(const uint8_t*, size_t, ItemStack&) const {
    // One byte used, matching the one serializeState writes; StatefulItem returns 0 to signal a
    // failed decode.
    return 1;
}

void StatelessItem::copyState(ItemStack&, const ItemStack&) const {}
void StatelessItem::destroyState(void*) const {}

bool StatelessItem::isStateEqual(const ItemStack&, const ItemStack&) const {
    return true;
}

std::string StatelessItem::getDisplayName(const ItemStack&) const {
    return displayName;
}
