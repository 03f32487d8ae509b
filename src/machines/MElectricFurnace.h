/*
 * An item processor that adds no state of its own: it overrides the output and the power usage,
 * and carries its texts as static strings that can be read without a machine.
 */
#pragma once
// Smelts items with energy.
#include "machines/MItemProcessor.h"

class MElectricFurnace : public MItemProcessor {
public:
    static const char* const displayName;
    static const char* const helpUrl;
    static const char* const machineBlockName;
    static const char* const verb;

    MElectricFurnace(LocalWorld& world, const Position& position);
    ~MElectricFurnace() override;

    ItemStack getOutputItem(const ItemStack& input) const override;
    int getPowerUsage() const override;
    // What an input becomes, for panels.
    static ItemStack getOutputItemS(const ItemStack& input);
};
