/*
 * Gives components their memory, their default hooks and a common way to report connected sides to
 * a wiring. The caller keeps the mask of registered sides and names the wiring through lookup;
 * syncWiredSides reports the differences, withdrawWiredSides the removal of what is registered.
 */
#include "machines/MachineComponent.h"

#include <memory>

#include "World/Chunk.h"
#include "World/LocalWorld.h"
#include "World/Wiring.h"
#include "World/WorldGridNode.h"
#include "machines/Machine.h"
#include "machines/MachineArena.h"

// Starts at 1 because attach takes 0 as a class without an id.
uint64_t MachineComponent::nextCompId = 1;

MachineComponent::~MachineComponent() = default;

void* MachineComponent::operator new(size_t bytes) {
    return MachineArena::allocateForMachine(bytes);
}

// The virtual destructor makes a delete through the base pass the derived class's size, which the
// arena needs.
void MachineComponent::operator delete(void* at, size_t bytes) noexcept {
    MachineArena::deallocateForMachine(at, bytes);
}

bool MachineComponent::isReady() {
    return true;
}

void MachineComponent::onRemoving() {}

void MachineComponent::onPreUpdate() {}

void MachineComponent::onPostUpdate() {}

void MachineComponent::saveConfig(std::vector<ItemStack>&, std::vector<uint8_t>&) {}

void MachineComponent::loadConfig(const std::vector<uint8_t>&, bool) {}

void MachineComponent::syncWiredSides(uint8_t& registered, uint8_t wanted, WiringLookup lookup) {
    if (wanted == registered) return;
    std::shared_ptr<WorldGridNode> node = machine.getChunk().getNode();
    Wiring* wiring = node ? lookup(*node) : nullptr;
    for (Side side : Side::all) {
        bool want = (wanted & side.mask()) != 0, has = (registered & side.mask()) != 0;
        if (want == has) continue;
        // Flipped even without a wiring, so the masks agree afterwards. With one-bit masks,
        // registered 0b011 and wanted 0b110 remove the first side, place the third and leave the
        // second alone.
        registered = static_cast<uint8_t>(registered ^ side.mask());
        if (!wiring) continue;
        if (want) wiring->onMachineSidePlaced(machine.getWorld(), node, machine.getPosition(), side);
        else wiring->onMachineSideRemoved(machine.getWorld(), node, machine.getPosition(), side);
    }
}

void MachineComponent::withdrawWiredSides(uint8_t registered, WiringLookup lookup) {
    std::shared_ptr<WorldGridNode> node = machine.getChunk().getNode();
    Wiring* wiring = node ? lookup(*node) : nullptr;
    if (!wiring) return;
    for (Side side : Side::all)
        if (registered & side.mask()) wiring->onMachineSideRemoved(machine.getWorld(), node, machine.getPosition(), side);
}
