#pragma once
// A hand-worked grinder: every 20 presses of the panel's button grind one
// item of "input" into its grinding output in "output". Progress is lost
// when the input changes kind or is emptied.
//
// State: the presses done on the current item (u32).
#include <cstdint>

#include "items/ItemStack.h"
#include "machines/Machine.h"

class ItemStore;

class MGrindingBowl : public Machine {
public:
    static constexpr uint32_t pressesPerItem = 20;

    MGrindingBowl(LocalWorld& world, const Position& position);
    ~MGrindingBowl() override;

    // One press.
    void grind();
    uint32_t getProgress() const { return progress; }
    ItemStack inputSlot() const;
    ItemStack outputSlot() const;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void onDeserialized() override;

private:
    // Presses done on the current item.
    uint32_t progress = 0;
    // The input as last seen, to tell a new kind from more of the same.
    ItemStack lastInput;
    ItemStore* inputStore = nullptr;
    ItemStore* outputStore = nullptr;
};
