#pragma once
// One reaction of the chemical reactor: input stacks and optionally an
// amount of one fluid become an output stack once the reactor is hot enough,
// in steps whose world time is a multiple of `duration`.
//
// The reactor hands over its chamber (an item store) and its fluid buffer;
// fluid comes from the chamber's fluid containers and the buffer.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "items/ItemStack.h"

class ItemStore;

class ChemicalReaction {
public:
    using FluidBuffer = std::map<std::string, int32_t>;

    int32_t temperature = 0;
    int32_t duration = 1;
    std::string fluid;
    int32_t fluidAmount = 0;
    std::vector<ItemStack> inputs;
    ItemStack output;

    // Whether the chamber and buffer hold everything the reaction needs and
    // the output fits; changes nothing.
    bool canBeMade(const ItemStore& chamber, const FluidBuffer& buffered) const;
    // Consumes the fluid and the inputs and adds the output; only after
    // canBeMade answered true in the same step.
    void make(ItemStore& chamber, FluidBuffer& buffered) const;
    bool isInputItem(const ItemStack& stack) const;
    // The lower-cased query is empty or found in the display name of an
    // input or of the output.
    bool matchesQuery(const std::string& query) const;
};
