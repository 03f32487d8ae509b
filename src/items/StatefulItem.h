#pragma once
// Base of the kinds whose stacks carry a state record S. S is copyable, has
// ==, and has a SerialCodec. A stack without a state of its own reads,
// compares and encodes as the kind's prototype; the first mutable access
// gives it a fresh default S. Kinds hold one item per stack unless they set
// another maximum.
#include <string>
#include <utility>

#include "items/Item.h"
#include "items/ItemStack.h"

template<typename S>
class StatefulItem : public Item {
public:
    explicit StatefulItem(std::string name) : Item(std::move(name)), prototype() { setMaxStackSize(1); }

    void serializeState(std::vector<uint8_t>& out, const ItemStack& stack) const override {
        SerialCodec<S>::encode(out, state(stack));
    }
    // What was decoded before a failure stays in the state. A state the
    // kind does not accept (a value outside its range) is a failure too.
    size_t deserializeState(const uint8_t* data, size_t length, ItemStack& stack) const override {
        S& decoded = state(stack);
        size_t used = SerialCodec<S>::decode(data, length, decoded);
        if (used == 0 || used > length || !acceptsState(decoded))
            return 0;
        return used;
    }
    void copyState(ItemStack& dst, const ItemStack& src) const override {
        destroyState(dst.getMutableStatePtr());
        const void* source = src.getConstStatePtr();
        dst.setStatePtr(source ? new S(*static_cast<const S*>(source)) : nullptr);
    }
    void destroyState(void* p) const override { delete static_cast<S*>(p); }
    bool isStateEqual(const ItemStack& a, const ItemStack& b) const override { return state(a) == state(b); }

protected:
    // Whether a decoded state lies within what the kind can hold.
    virtual bool acceptsState(const S&) const { return true; }

    // The stack's state, or the prototype when it has none.
    const S& state(const ItemStack& stack) const {
        const void* p = stack.getConstStatePtr();
        return p ? *static_cast<const S*>(p) : prototype;
    }
    // The stack's own state, made (default, not the prototype) when missing.
    // Every call counts as a change of the stack.
    S& state(ItemStack& stack) const {
        void* p = stack.getMutableStatePtr();
        if (!p) {
            p = new S();
            stack.setStatePtr(p);
        }
        return *static_cast<S*>(p);
    }

    S prototype;
};
