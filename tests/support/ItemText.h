#pragma once
// Stacks and stores as text, for readable comparisons in item tests.
#include <sstream>
#include <string>

#include "items/ItemStack.h"
#include "items/ItemStore.h"

namespace testitems {

// A stack in its stream form: "<empty>" or "main:name*count".
inline std::string text(const ItemStack& stack) {
    std::ostringstream out;
    out << stack;
    return out.str();
}

// The slots of a store as "a, b, ..." in their stream forms.
inline std::string contents(const ItemStore& store) {
    std::string all;
    for (auto it = store.cbegin(); it != store.cend(); ++it)
        all += (all.empty() ? "" : ", ") + text(*it);
    return all;
}

} // namespace testitems
