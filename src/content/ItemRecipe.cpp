/*
 * Tests and carries out one crafting recipe against an item store. The player versions work on the
 * player's inventory and add the achievement and the output's onMovedBy call. makeIn does not test
 * anything itself, so canBeMadeIn must have answered true for the same store, unchanged since.
 */
#include "content/ItemRecipe.h"

#include <algorithm>

#include "entities/Player.h"
#include "items/ItemFilterByName.h"
#include "items/ItemStore.h"

ItemRecipe::ItemRecipe(uint32_t id, Level level, ItemStack output, std::vector<ItemStack> inputs)
    : identity{id, level, std::move(output), std::move(inputs)} {}

bool ItemRecipe::canBeMadeIn(const ItemStore& store) const {
    for (const ItemStack& input : identity.inputs)
        if (store.countItems(input) < input.getStackSize())
            return false;
    // Room is counted with the inputs still in place, so a store whose only space would come from
    // using them up is refused. One empty slot is enough, because makeIn puts the whole remainder
    // there.
    int64_t room = 0;
    for (const ItemStack& slot : store) {
        if (slot.isEmpty())
            return true;
        room += slot.getMaxInsertableFrom(identity.output);
    }
    return room >= identity.output.getStackSize();
}

void ItemRecipe::makeIn(ItemStore& store) const {
    for (const ItemStack& input : identity.inputs) {
        // An input may be gathered from several slots. For 8 wanted and slots of 5 and 6, the
        // first is emptied, missing falls to 3, and the second keeps 3.
        int missing = input.getStackSize();
        for (int slot = 0; slot < store.getNumSlots() && missing > 0; ++slot) {
            ItemStack stack = store.getStackInSlot(slot);
            if (stack.isEmpty() || !input.canMergeFrom(stack))
                continue;
            int taken = std::min(missing, stack.getStackSize());
            if (taken == stack.getStackSize())
                stack = ItemStack();
            else
                stack.setStackSize(stack.getStackSize() - taken);
            store.setStackInSlot(slot, stack);
            missing -= taken;
        }
    }
    // The output goes in after the inputs are taken, so it can use slots they freed. Matching
    // stacks are topped up first: with a maximum of 64, a stack of 62 takes 2 of an output of 4,
    // and the other 2 go on.
    ItemStack rest = identity.output;
    for (int slot = 0; slot < store.getNumSlots() && !rest.isEmpty(); ++slot) {
        ItemStack stack = store.getStackInSlot(slot);
        if (stack.isEmpty() || !stack.canMergeFrom(rest))
            continue;
        int moved = std::max(0, std::min(rest.getStackSize(), stack.getMaxStackSize() - stack.getStackSize()));
        if (moved > 0) {
            stack.setStackSize(stack.getStackSize() + moved);
            if (moved == rest.getStackSize())
                rest = ItemStack();
            else
                rest.setStackSize(rest.getStackSize() - moved);
        }
        store.setStackInSlot(slot, stack);
    }
    if (rest.isEmpty())
        return;
    // What did not merge goes into the first empty slot as one stack.
    for (int slot = 0; slot < store.getNumSlots(); ++slot)
        if (store.getStackInSlot(slot).isEmpty()) {
            store.setStackInSlot(slot, rest);
            return;
        }
}

bool ItemRecipe::canBeMade(Player& player) const {
    return canBeMadeIn(player.inventory());
}

void ItemRecipe::make(Player& player) const {
    // An empty milestone means the recipe grants nothing.
    if (!achievementMilestone.empty())
        static_cast<IWorldActor&>(player).achieve(achievementMilestone, achievementBit);
    identity.output.onMovedBy(player);
    makeIn(player.inventory());
}

bool ItemRecipe::matchesQuery(const std::string& query) const {
    ItemFilterByName filter(query);
    for (const ItemStack& input : identity.inputs)
        if (filter.matches(input))
            return true;
    return filter.matches(identity.output);
}

ItemRecipe* ItemRecipe::withAchievement(std::string milestoneId, int bit) {
    achievementMilestone = std::move(milestoneId);
    achievementBit = bit;
    return this;
}
