/*
 * Supplies the item processor it builds on with a smelting result and a power figure. The result
 * comes from the smelting registry by way of a static function, so a panel without a machine gets
 * the same answer as the machine.
 */
#include "machines/MElectricFurnace.h"

#include "content/SmeltingRuleRegistry.h"

const char* const MElectricFurnace::displayName = "Electric furnace";
const char* const MElectricFurnace::helpUrl = "articles/electric-furnace";
const char* const MElectricFurnace::machineBlockName = "main:electricFurnace";
const char* const MElectricFurnace::verb = "Smelts";

MElectricFurnace::MElectricFurnace(LocalWorld& world, const Position& position) : MItemProcessor(world, position) {}

MElectricFurnace::~MElectricFurnace() = default;

ItemStack MElectricFurnace::getOutputItem(const ItemStack& input) const {
    return getOutputItemS(input);
}

int MElectricFurnace::getPowerUsage() const {
    return 20;
}

ItemStack MElectricFurnace::getOutputItemS(const ItemStack& input) {
    return smeltingRuleRegistry.getSmeltingResult(input);
}
