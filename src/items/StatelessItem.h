#pragma once
// Base of the kinds whose stacks carry no state: the state is written as
// the one byte 00 and read without looking at it. Copying such a stack
// allocates nothing.
#include <string>

#include "items/Item.h"

class StatelessItem : public Item {
public:
    StatelessItem(std::string name, std::string displayName);

    void serializeState(std::vector<uint8_t>& out, const ItemStack& stack) const override;
    size_t deserializeState(const uint8_t* data, size_t length, ItemStack& stack) const override;
    void copyState(ItemStack& dst, const ItemStack& src) const override;
    void destroyState(void* state) const override;
    bool isStateEqual(const ItemStack& a, const ItemStack& b) const override;
    std::string getDisplayName(const ItemStack& stack) const override;

private:
    std::string displayName;
};
