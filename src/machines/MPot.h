#pragma once
// The stone and iron pots: burning fuel heats the pot, which loses a share
// of its heat every step; above 1000 K it smelts its input by the smelting
// rules, faster the hotter it is. The iron pot (block "main:ironPot") heats
// four times as fast, cools in a smaller share and needs half the progress.
// Meta: bits 0-1 the heat level (temperature / 1000, mod 4), bit 2 lit.
//
// State: temperature, progress, fuel left, fuel total (u32 each).
#include "items/ItemStack.h"
#include "machines/Machine.h"

class MPot : public Machine {
public:
    // Hotter than any fire keeps a pot: a saved temperature above is damaged.
    static constexpr uint32_t maxTemperature = 100000;

    MPot(LocalWorld& world, const Position& position);
    ~MPot() override;

    void update() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void onDeserialized() override;

    bool isIron();
    static uint32_t getCompletedProgress(bool iron) { return iron ? 900 : 1800; }
    ItemStack fuelSlot() const;
    ItemStack inputSlot() const;

    // The pot panel reads these.
    uint32_t temperature = 0;
    // Smelting progress of the current input item.
    uint32_t progress = 0;
    // Burning steps left of the current fuel item, and what it gave.
    uint32_t fuelLeft = 0;
    uint32_t fuelTotal = 0;

private:
    // The input slot as last seen: another kind of item there loses the progress.
    ItemStack lastInput;
};
