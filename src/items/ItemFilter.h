#pragma once
// Decides whether a stack is wanted: what an extractor or the mining rig
// takes out of a store, which entries a picker or search shows.

class ItemStack;

class ItemFilter {
public:
    virtual ~ItemFilter() = default;
    virtual bool matches(const ItemStack& stack) const = 0;
};
