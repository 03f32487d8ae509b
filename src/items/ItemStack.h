#pragma once
// The content of one slot: an item kind, a count (0: empty) and the kind's
// per-stack state record, owned by the stack and handled through its kind.
#include <string>

class Item;

class ItemStack {
public:
    ItemStack() = default;
    explicit ItemStack(Item* item, int count = 1);
    // The item registered under the name; the empty stack for an unknown name.
    ItemStack(const std::string& itemName, int count);
    ItemStack(const ItemStack& other);
    ItemStack& operator=(const ItemStack& other);
    ~ItemStack();

    Item* getItem() const { return item; }
    int getStackSize() const { return count; }
    bool isEmpty() const { return count == 0; }
    const void* getConstStatePtr() const { return state; }
    // Replaces the state pointer without releasing the old record.
    void setStatePtr(void* newState) { state = newState; }

private:
    Item* item = nullptr;
    int count = 0;
    void* state = nullptr;
};
