/*
 * Holds a machine's fluids as a map from name to amount and moves them between pipes, items and
 * the machine's own recipes. Pipe and item transfers ask the machine for a limit first, pipes
 * naming a side and items passing none, whereas addFluid and drainFluid apply no machine limit.
 * The pre-update step rebuilds the set of connected sides from the machine's answers, and removal
 * withdraws them from the pipe wiring.
 */
#include "machines/components/FluidComponent.h"

#include <algorithm>

#include "World/Chunk.h"
#include "World/FluidWiring.h"
#include "World/LocalWorld.h"
#include "World/WorldGridNode.h"
#include "items/IFluidContainingItem.h"
#include "items/ItemStack.h"
#include "machines/IFluidMachine.h"
#include "serial/SerialContainers.h"

const char* const FluidComponent::tagName = "main:fluidComponent";
uint64_t FluidComponent::compId = 0;

FluidComponent::FluidComponent(Machine& machine)
    : MachineComponent(machine), fluidMachine(dynamic_cast<IFluidMachine&>(machine)) {}

FluidComponent::~FluidComponent() = default;

// Looks up with find, so asking about an unknown fluid does not create an entry for it.
int FluidComponent::getFluidAmount(const std::string& fluid) const {
    auto found = fluids.find(fluid);
    return found == fluids.end() ? 0 : found->second;
}

void FluidComponent::addFluid(const std::string& fluid, int amount) {
    fluids[fluid] += amount;
}

int FluidComponent::drainFluid(const std::string& fluid, int amount) {
    auto found = fluids.find(fluid);
    if (found == fluids.end()) return 0;
    int taken = std::min(found->second, amount);
    found->second -= taken;
    return taken;
}

int FluidComponent::pushFluid(Side side, const std::string& fluid, int amount) {
    // A zero or negative limit returns before the map is touched, so a refused push leaves no
    // empty entry. Offered 500 with a limit of 200, the tank gains 200 and the caller is told 200.
    int accepted = std::min(amount, fluidMachine.getMaxFluidToAccept(side, fluid));
    if (accepted <= 0) return 0;
    fluids[fluid] += accepted;
    return accepted;
}

int FluidComponent::pullFluid(Side side, const std::string& fluid, int amount) {
    int limit = fluidMachine.getMaxFluidToRelease(side, fluid);
    auto found = fluids.find(fluid);
    if (found == fluids.end()) return 0;
    // The smallest of stock, request and limit, never below 0: a stock of 500, a request of 300
    // and a limit of 120 give 120.
    int given = std::max(0, std::min({found->second, amount, limit}));
    found->second -= given;
    // An emptied tank loses its entry here, unlike in drainFluid. An entry drainFluid left at 0 is
    // also removed by the next pull, even though that pull gives nothing.
    if (found->second == 0) fluids.erase(found);
    return given;
}

IFluidContainingItem* FluidComponent::fluidItemOf(const ItemStack& stack) {
    if (stack.isEmpty()) return nullptr;
    Item* item = stack.getItem();
    // The cast runs again only when the item pointer differs from the last one; a null answer is
    // remembered too, so a kind that holds no fluid costs one cast.
    if (item != askedItem) {
        askedItem = item;
        askedFluidItem = dynamic_cast<IFluidContainingItem*>(item);
    }
    return askedFluidItem;
}

void FluidComponent::drainInto(ItemStack& stack, const std::string& fluid) {
    auto* item = fluidItemOf(stack);
    auto found = fluids.find(fluid);
    if (!item || found == fluids.end()) return;
    int offer = std::min(fluidMachine.getMaxFluidToRelease(std::nullopt, fluid), found->second);
    int took = item->pushFluid(stack, fluid, offer);
    // The store loses what the item reports it took, not what was offered, so a nearly full item
    // leaves the rest in the tank.
    found->second -= took;
    if (found->second == 0) fluids.erase(found);
}

void FluidComponent::refillFrom(ItemStack& stack) {
    auto* item = fluidItemOf(stack);
    if (!item) return;
    std::string name = item->getFluidName(stack);
    if (name.empty()) return;
    int limit = fluidMachine.getMaxFluidToAccept(std::nullopt, name);
    // The map access adds a missing entry, so a limit of 0 skips it along with the pull.
    if (limit != 0) fluids[name] += item->pullFluid(stack, name, limit);
}

namespace {

Wiring* fluidWiring(WorldGridNode& node) {
    return node.getComponent<FluidWiring>();
}

} // namespace

// Asks the machine about all six sides at each step, so a change in its answer reaches the pipe
// wiring without a separate notification.
void FluidComponent::onPreUpdate() {
    uint8_t wanted = 0;
    for (Side side : Side::all)
        if (fluidMachine.canConnectFluidPipe(side)) wanted = static_cast<uint8_t>(wanted | side.mask());
    syncWiredSides(connectedSides, wanted, fluidWiring);
}

void FluidComponent::onRemoving() {
    withdrawWiredSides(connectedSides, fluidWiring);
}

void FluidComponent::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, connectedSides, fluids);
    // The defaults carry no side number: their order in the array is the only link to a side, and
    // reading relies on the same order.
    for (const std::optional<std::string>& fluid : defaultFluidOnSide) {
        if (!fluid) {
            out.push_back(0x00);
            continue;
        }
        out.push_back(0xFF);
        serializeInto(out, *fluid);
    }
}

void FluidComponent::deserializeState(const uint8_t* data, size_t length) {
    if (length == 0) return;
    connectedSides = data[0];
    size_t at = 1;
    // The tanks are read into a local map, so a list that fails to read leaves the present tanks
    // and side defaults alone. The side mask has already been replaced by then.
    std::map<std::string, int32_t> read;
    size_t used = deserialize(data + at, length - at, read);
    if (used == 0) return;
    fluids = std::move(read);
    at += used;
    for (std::optional<std::string>& fluid : defaultFluidOnSide) {
        // Data that ends early leaves the remaining sides with the defaults they had.
        if (at >= length) break;
        if (data[at] == 0x00) {
            fluid.reset();
            ++at;
            continue;
        }
        std::string name;
        size_t n = deserialize(data + at + 1, length - at - 1, name);
        // A default that does not read keeps its value; the next one is read
        // from the same place.
        if (n == 0) continue;
        fluid = std::move(name);
        // Steps over the marker and the name with its closing zero: for "water" n is 6, so the
        // next side's marker is 7 bytes on.
        at += 1 + n;
    }
}
