/*
 * Runs a small furnace whose heat is kept apart from its smelting progress: each update() burns
 * fuel, cools the pot, shows the result in the block meta and only then tries to smelt. Fuel burns
 * whether or not there is anything to smelt. Progress belongs to the item in the input slot, so
 * the storage callback compares that slot with lastInput and clears the progress when the item
 * changes.
 */
#include "machines/MPot.h"

#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "content/FuelRuleRegistry.h"
#include "content/SmeltingRuleRegistry.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialCodec.h"

MPot::MPot(LocalWorld& world, const Position& position) : Machine(world, position) {
    const ItemStore::Rules fuel =
        ItemStore::Rules::empty || ItemStore::Rules(ItemStore::Rules::StackPredicate(
                                           [](const ItemStack& stack) { return fuelRuleRegistry.isValidFuel(stack); }));
    const ItemStore::Rules smeltable = ItemStore::Rules::empty ||
                                       ItemStore::Rules(ItemStore::Rules::StackPredicate(
                                           [](const ItemStack& stack) { return smeltingRuleRegistry.canSmelt(stack); }));
    // Only the pot fills "output".
    attach<ItemStorageComponent>()
        .container.withStore("fuel", 1, fuel)
        .withStore("input", 1, smeltable)
        .withStore("output", 1, ItemStore::Rules::empty)
        .withStackUpdatedCallback([this](const std::string& store, int, const ItemStack& stack) {
            if (store != "input") return;
            // Adding more of the same item keeps the progress; emptying the slot or putting in
            // another kind starts over.
            if (stack.isEmpty() || !lastInput.canMergeFrom(stack)) progress = 0;
            lastInput = stack;
        });
}

MPot::~MPot() = default;

// Looked up from the block in the world, so the rates follow the block's name. With no block
// found, the stone pot's rates apply.
bool MPot::isIron() {
    Block* block = getWorld().getBlockAt(getPosition());
    return block && block->getName() == "main:ironPot";
}

ItemStack MPot::fuelSlot() const {
    return getComponent<ItemStorageComponent>().container.store("fuel").getStackInSlot(0);
}

ItemStack MPot::inputSlot() const {
    return getComponent<ItemStorageComponent>().container.store("input").getStackInSlot(0);
}

void MPot::update() {
    bool iron = isIron();
    ItemContainer& container = getComponent<ItemStorageComponent>().container;
    if (fuelLeft == 0) {
        auto fuel = container.store("fuel").at(0);
        // A fuel worth nothing is not burnt: it would vanish without heat.
        uint32_t amount = fuelRuleRegistry.getFuelAmount(*fuel);
        if (fuelRuleRegistry.isValidFuel(*fuel) && amount > 0) {
            // The burning below starts in this same update, so a fuel worth 5 heats the pot in
            // exactly 5 updates, this one included.
            fuelLeft = fuelTotal = amount;
            fuel->extractOne();
        }
    }
    bool burned = false;
    if (fuelLeft != 0) {
        --fuelLeft;
        temperature += iron ? 40 : 10;
        burned = true;
    }
    if (temperature != 0) {
        // At least 1 is lost per step, or the pot would never turn cold: a stone pot's share of
        // 303 is 0.9999, which is cut to 0. Under steady fire, gain and loss balance near 3000 for
        // stone and just under 4000 for iron.
        auto loss = static_cast<uint32_t>(static_cast<float>(temperature) * (iron ? 0.01f : 0.0033f));
        temperature -= std::min(temperature, std::max<uint32_t>(loss, 1));
    }
    // Uses burned instead of fuelLeft, so the last burning step still shows as lit. A burning pot
    // at 2500 gets 2 | 4 = 6.
    setOwnMeta(static_cast<uint8_t>(((temperature / 1000) & 3) | (burned ? 4 : 0)), false);

    ItemStack input = inputSlot();
    if (!smeltingRuleRegistry.canSmelt(input)) {
        progress = 0;
        return;
    }
    ItemStack result = smeltingRuleRegistry.getSmeltingResult(input);
    auto output = container.store("output").at(0);
    // The whole result must fit: merging into a full stack would swap it out.
    if (!output->isEmpty() && output->getMaxInsertableFrom(result) < result.getStackSize()) {
        progress = 0;
        return;
    }
    // Whole thousands count, so 2999 adds 2 and 3000 adds 3. At 3 per step a stone pot needs 600
    // steps for its 1800 and an iron pot 300 for its 900.
    progress += temperature / 1000;
    if (progress >= getCompletedProgress(iron)) {
        progress = 0;
        output->leftMergeFrom(result);
        output.flush();
        auto in = container.store("input").at(0);
        in->extractOne();
        in.flush();
        // Remembers what is left in the slot, so that the next change is compared with the current
        // stack.
        lastInput = *in;
    }
    // Cooling below 1000 loses the progress made so far; it does not merely pause.
    if (temperature < 1000) progress = 0;
}

void MPot::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, temperature, progress, fuelLeft, fuelTotal);
}

void MPot::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, temperature, progress, fuelLeft, fuelTotal);
}

// lastInput is not saved and must be taken from the slot, or the next change would be compared
// with an empty stack. The stone pot's limit of 1800 is used for both kinds. One bad value resets
// all four, while the items stay in their slots.
void MPot::onDeserialized() {
    lastInput = inputSlot();
    if (temperature <= maxTemperature && progress < getCompletedProgress(false) && fuelLeft <= fuelTotal) return;
    Log::warn(formatString("MPot at $+: saved state out of range (temperature $+, progress $+, fuel $+ of $+); "
                           "starting cold",
                           getPosition(), temperature, progress, fuelLeft, fuelTotal));
    temperature = progress = fuelLeft = fuelTotal = 0;
}
