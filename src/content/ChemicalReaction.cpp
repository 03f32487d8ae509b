/*
 * Checks and carries out one reaction inside an item chamber with a side buffer of fluids.
 * canBeMade() looks for enough fluid, enough of each input and room for the output, and changes
 * nothing. make() then draws the fluid, removes the inputs and stores the output without repeating
 * those checks, so it must follow a successful canBeMade() on the same chamber and buffer.
 */
#include "content/ChemicalReaction.h"

#include <algorithm>
#include <cctype>

#include "items/IFluidContainingItem.h"
#include "items/ItemStore.h"

namespace chemical_reaction {

std::string lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace chemical_reaction

bool ChemicalReaction::canBeMade(const ItemStore& chamber, const FluidBuffer& buffered) const {
    if (!fluid.empty()) {
        // Containers and buffer count together: 300 buffered and 700 in containers meet a need of
        // 1000. Negative container amounts count as zero.
        int64_t total = 0;
        for (const ItemStack& slot : chamber)
            if (auto* container = slot.getItemAs<IFluidContainingItem>())
                if (container->getFluidName(slot) == fluid)
                    total += std::max(container->getFluidAmount(slot), 0);
        if (auto found = buffered.find(fluid); found != buffered.end())
            total += found->second;
        if (total < fluidAmount)
            return false;
    }
    for (const ItemStack& input : inputs)
        if (chamber.countItems(input) < input.getStackSize())
            return false;
    // Room is judged before the inputs are taken, so slots they would free do not count. One empty
    // slot is enough; otherwise the gaps in matching stacks are added up, and gaps of 3 and 2 hold
    // an output of 5.
    int64_t room = 0;
    for (const ItemStack& slot : chamber) {
        if (slot.isEmpty())
            return true;
        if (slot.canMergeFrom(output))
            room += slot.getMaxStackSize() - slot.getStackSize();
    }
    return room >= output.getStackSize();
}

void ChemicalReaction::make(ItemStore& chamber, FluidBuffer& buffered) const {
    if (!fluid.empty()) {
        // A reference into the buffer, created as zero if the fluid is new. Buffered fluid is used
        // before containers are drawn on.
        int32_t& held = buffered[fluid];
        for (int slot = 0; slot < chamber.getNumSlots() && held < fluidAmount; ++slot) {
            ItemStack stack = chamber.getStackInSlot(slot);
            auto* container = stack.getItemAs<IFluidContainingItem>();
            if (!container || container->getFluidName(stack) != fluid)
                continue;
            held += container->pullFluid(stack, fluid, fluidAmount - held);
            // The stack is a local copy, so the drained container must be written back.
            chamber.setStackInSlot(slot, stack);
        }
        // Whatever exceeds the need stays buffered for a later reaction.
        held -= fluidAmount;
    }
    for (const ItemStack& input : inputs) {
        // An input may be spread over slots: a need of 5 with slots of 3 and 4 empties the first
        // and leaves 2 in the second.
        int missing = input.getStackSize();
        for (int slot = 0; slot < chamber.getNumSlots() && missing > 0; ++slot) {
            ItemStack stack = chamber.getStackInSlot(slot);
            if (stack.isEmpty() || !input.canMergeFrom(stack))
                continue;
            int taken = std::min(missing, stack.getStackSize());
            missing -= taken;
            if (taken == stack.getStackSize())
                stack = ItemStack();
            else
                stack.setStackSize(stack.getStackSize() - taken);
            chamber.setStackInSlot(slot, stack);
        }
    }
    // The output goes in after the inputs have left, so the slots they freed can be used. Matching
    // stacks are topped up first, which keeps empty slots free.
    ItemStack rest = output;
    for (int slot = 0; slot < chamber.getNumSlots() && !rest.isEmpty(); ++slot) {
        ItemStack stack = chamber.getStackInSlot(slot);
        if (stack.isEmpty() || !stack.canMergeFrom(rest))
            continue;
        int moved = std::min(stack.getMaxStackSize() - stack.getStackSize(), rest.getStackSize());
        // A full stack has nothing to offer; the search goes on with the next slot.
        if (moved <= 0)
            continue;
        stack.setStackSize(stack.getStackSize() + moved);
        chamber.setStackInSlot(slot, stack);
        if (moved == rest.getStackSize())
            rest = ItemStack();
        else
            rest.setStackSize(rest.getStackSize() - moved);
    }
    if (rest.isEmpty())
        return;
    // What is left goes whole into the first empty slot and is not split again.
    for (int slot = 0; slot < chamber.getNumSlots(); ++slot)
        if (chamber.getStackInSlot(slot).isEmpty()) {
            chamber.setStackInSlot(slot, rest);
            return;
        }
}

// Tells whether a stack is of a kind the reaction uses; its count does not matter.
bool ChemicalReaction::isInputItem(const ItemStack& stack) const {
    return std::any_of(inputs.begin(), inputs.end(), [&](const ItemStack& input) {
        return !stack.isEmpty() && input.canMergeFrom(stack);
    });
}

// Searches the display names of inputs and output without regard to case; an empty query matches,
// and the fluid's name is not searched.
bool ChemicalReaction::matchesQuery(const std::string& query) const {
    std::string text = chemical_reaction::lowered(query);
    if (text.empty())
        return true;
    for (const ItemStack& input : inputs)
        if (chemical_reaction::lowered(input.getDisplayName()).find(text) != std::string::npos)
            return true;
    return chemical_reaction::lowered(output.getDisplayName()).find(text) != std::string::npos;
}
