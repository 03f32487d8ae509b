/*
 * Plugs a registry lookup and a power figure into the item processor, which does the actual
 * processing; the static lookup also serves callers that have no machine.
 */
#include "machines/MMacerator.h"

#include "content/MaceratorRuleRegistry.h"

const char* const MMacerator::displayName = "Macerator";
const char* const MMacerator::helpUrl = "articles/macerator";
const char* const MMacerator::machineBlockName = "main:macerator";
const char* const MMacerator::verb = "Macerates";

MMacerator::MMacerator(LocalWorld& world, const Position& position) : MItemProcessor(world, position) {}

MMacerator::~MMacerator() = default;

ItemStack MMacerator::getOutputItem(const ItemStack& input) const {
    return getOutputItemS(input);
}

int MMacerator::getPowerUsage() const {
    // Base figure: at speed 2 without efficiency, a step costs 60.
    return 30;
}

ItemStack MMacerator::getOutputItemS(const ItemStack& input) {
    return maceratorRuleRegistry.getMaceratorOutput(input);
}
