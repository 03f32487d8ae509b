/*
 * Lets code reach the item store inside a stack through the stack's item kind; the kind is shared,
 * so calls that touch contents take the stack concerned.
 */
#pragma once
// Items that carry an item store of their own.
#include <cstdint>
#include <string>
#include <vector>

class InventoryController;
class ItemStack;
class ItemStore;
class Widget;

class IBag {
public:
    virtual ~IBag() = default;
    // Returned by reference, so a missing store cannot be reported: an implementation must have
    // one to give for the stack passed in.
    virtual ItemStore& bagStore(ItemStack& stack) const = 0;
    virtual int getNumBagSlots() const = 0;
    virtual Widget* createBagWidget(InventoryController& controller, const std::string& storeName, ItemStack& stack,
                                    uint32_t slot) const = 0;
    virtual void applyBagTransform(ItemStack& stack, const std::string& transformName,
                                   const std::vector<uint8_t>& valueBytes) const = 0;
};
