/*
 * Counts presses against one input slot and turns them into ground items. The input store's
 * callback and grind share progress and lastInput: the callback resets the count when the slot's
 * contents change kind, and grind advances it and takes the finished item.
 */
#include "machines/MGrindingBowl.h"

#include "core/Format.h"
#include "items/Item.h"
#include "machines/MachineStateCheck.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialCodec.h"

MGrindingBowl::MGrindingBowl(LocalWorld& world, const Position& position) : Machine(world, position) {
    // An item without a grinding output never passes this rule; the output store's rule admits
    // only the empty stack.
    ItemStore::Rules grindable = ItemStore::Rules::StackPredicate(
        [](const ItemStack& stack) { return stack.getItem() && !stack.getItem()->getGrindingOutput(stack).isEmpty(); });
    ItemContainer& container = attach<ItemStorageComponent>()
                                    .container.withStore("input", 1, ItemStore::Rules::empty || grindable)
                                    .withStore("output", 1, ItemStore::Rules::empty)
                                    .withStackUpdatedCallback([this](const std::string& storeName, int,
                                                                     const ItemStack& stack) {
                                        if (storeName != "input") return;
                                        // Adding more of the same kind keeps the presses already
                                        // done.
                                        if (!lastInput.canMergeFrom(stack) || stack.isEmpty()) progress = 0;
                                        lastInput = stack;
                                    });
    inputStore = &container.store("input");
    outputStore = &container.store("output");
}

MGrindingBowl::~MGrindingBowl() = default;

ItemStack MGrindingBowl::inputSlot() const {
    return inputStore->getStackInSlot(0);
}

ItemStack MGrindingBowl::outputSlot() const {
    return outputStore->getStackInSlot(0);
}

void MGrindingBowl::grind() {
    const ItemStack& input = *inputStore->cbegin();
    if (input.isEmpty()) return;
    ItemStack ground = input.getItem()->getGrindingOutput(input);
    if (ground.isEmpty()) return;
    const ItemStack& output = *outputStore->cbegin();
    // Checked before the press is counted, so a blocked output costs no progress. With a stack
    // limit of 64, 63 held and 2 ground make 65 and the press does nothing.
    if (!output.isEmpty() && (!ground.canMergeFrom(output) ||
                              output.getStackSize() + ground.getStackSize() > ground.getMaxStackSize()))
        return;
    // The press that raises progress from 19 to 20 falls through and yields the item.
    if (++progress < pressesPerItem) return;
    progress = 0;
    {
        // The inner block ends this iterator before the input slot is opened.
        ItemStore::iterator slot = outputStore->at(0);
        slot->leftMergeFrom(ground);
    }
    ItemStore::iterator slot = inputStore->at(0);
    slot->extractOne();
    // The next change of the slot is compared with what is left now.
    lastInput = *slot;
}

void MGrindingBowl::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, progress);
}

void MGrindingBowl::deserializeState(const uint8_t* data, size_t length) {
    uint32_t read = 0;
    if (deserialize(data, length, read) == 0) return;
    // grind resets the count on reaching 20, so 19 is the highest value it leaves behind.
    if (read >= pressesPerItem) {
        MachineStateCheck::refuseOwnState(*this, formatString("progress $+ outside 0 to $+", read,
                                                              pressesPerItem - 1));
        read = 0;
    }
    progress = read;
}

void MGrindingBowl::onDeserialized() {
    // lastInput is not part of the stored state, so it is taken from the slot.
    lastInput = inputSlot();
}
