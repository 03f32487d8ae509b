/*
 * Answers item extractors from the machine's item stores and hands out the belts that leave it.
 * Extraction goes through the machine's item storage component, found at each call, while belts
 * come from the world's belt manager and are cached by side. Removing the machine also removes its
 * segment from that manager.
 */
#include "machines/components/BeltComponent.h"

#include "World/LocalWorld.h"
#include "items/ItemStore.h"
#include "machines/IBeltMachine.h"
#include "machines/components/ItemStorageComponent.h"
#include "panels/ExtractionContext.h"

const char* const BeltComponent::tagName = "main:beltComponent";
uint64_t BeltComponent::compId = 0;

// The reference cast throws std::bad_cast when the machine is not an IBeltMachine, so a wrong
// attachment fails at once.
BeltComponent::BeltComponent(Machine& machine)
    : MachineComponent(machine), beltMachine(dynamic_cast<IBeltMachine&>(machine)) {}

BeltComponent::~BeltComponent() = default;

bool BeltComponent::isExtractionStore(const std::string& name) const {
    for (const ExtractionStore& store : extractionStores)
        if (store.storeName == name) return true;
    return false;
}

ItemStack BeltComponent::tryExtractItem(Side, const ItemFilter& filter, ExtractionContext& context) {
    if (extractionStores.empty()) return {};
    auto* storage = getMachine().tryGetComponent<ItemStorageComponent>();
    if (!storage) return {};
    // The front store is the default, so the order of the withExtractionStore calls matters.
    const std::string& name = context.storeName.empty() ? extractionStores.front().storeName : context.storeName;
    ItemStore* store = storage->container.findStore(name);
    if (!store) return {};
    return store->tryExtractItem(filter, context);
}

const std::shared_ptr<Belt>& BeltComponent::getOutputBelt(Side side) {
    std::shared_ptr<Belt>& belt = outputBelts[side.asNumber()];
    // A null result is not remembered as an answer: the next call asks the manager again.
    if (!belt) belt = getMachine().getWorld().getBeltManager().acquireOperationalBelt(getMachine().getPosition(), side);
    return belt;
}

// The belt cell the machine stands in leaves the belt network with the belts.
void BeltComponent::onRemoving() {
    getMachine().getWorld().getBeltManager().removeBeltSegment(getMachine().getPosition());
}
