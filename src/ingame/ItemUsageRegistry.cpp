/*
 * Holds the providers in one global list and passes each lookup through it from front to back. The
 * providers append to the same request, so their order here decides the order of panels inside
 * each list. Until init has run the list is empty and a lookup adds nothing.
 */
#include "ingame/ItemUsageRegistry.h"

#include "ingame/BarrelUsageProvider.h"
#include "ingame/ChemicalReactionUsageProvider.h"
#include "ingame/ConstructionUsageProvider.h"
#include "ingame/EquipmentUsageProvider.h"
#include "ingame/FuelUsageProvider.h"
#include "ingame/ItemProcessorSpecialUsageProvider.h"
#include "ingame/MiningRigUsageProvider.h"
#include "ingame/NuclearReactorUsageProvider.h"
#include "ingame/PowerStorageUsageProvider.h"
#include "ingame/ProcessUsageProvider.h"
#include "ingame/UraniumRefineryUsageProvider.h"

ItemUsageRegistry itemUsageRegistry;

// Appends without clearing first, so it must run once per shutdown: a second run would turn 11
// providers into 22 and show each panel twice.
void ItemUsageRegistry::init() {
    // The order of the panels within each list.
    registerProvider<ConstructionUsageProvider>();
    registerProvider<ProcessUsageProvider>();
    registerProvider<ItemProcessorSpecialUsageProvider>();
    registerProvider<PowerStorageUsageProvider>();
    registerProvider<UraniumRefineryUsageProvider>();
    registerProvider<NuclearReactorUsageProvider>();
    registerProvider<EquipmentUsageProvider>();
    registerProvider<BarrelUsageProvider>();
    registerProvider<MiningRigUsageProvider>();
    registerProvider<FuelUsageProvider>();
    registerProvider<ChemicalReactionUsageProvider>();
}

void ItemUsageRegistry::getItemUsages(const ItemStack& stack, ItemUsageRequest& request) {
    for (const auto& provider : providers) provider->getItemUsages(stack, request);
}
