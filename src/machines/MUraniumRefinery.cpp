/*
 * Turns uranium dust into fluid over many steps, one call of update at a time. update runs cycle,
 * which takes in energy, empties the tank into the drain container and then advances progress if
 * dust, tank and energy allow it. The result of cycle goes back to update, which shows it in block
 * metas. Items, energy and fluid lie in the components the constructor attaches, so progress alone
 * is serialized here; the other methods fetch those components without a test.
 */
#include "machines/MUraniumRefinery.h"

#include <algorithm>
#include <limits>

#include "World/ElectricLink.h"
#include "World/LocalWorld.h"
#include "blocks/kinds/MultiBlock.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "items/IEnergyContainingItem.h"
#include "items/IFluidContainingItem.h"
#include "items/Item.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "serial/SerialCodec.h"

namespace muraniumrefinery_detail {
// No tank holds more: a saved amount above is damaged.
constexpr int tankCapacity = 20000;
} // namespace muraniumrefinery_detail

MUraniumRefinery::MUraniumRefinery(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<MultiBlockComponent>();
    attach<ElectricComponent>();
    FluidComponent& fluid = attach<FluidComponent>();
    // A network joined to the refinery is offered refined uranium.
    for (Side side : Side::all) fluid.setDefaultFluidOnSide(side, "main:refu");
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    const ItemStore::Rules fluidContainer =
        ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IFluidContainingItem>();
    // cycle, supplySlot and onItemStackEntering look these stores up by name, so a name changed
    // here must change there too.
    attach<ItemStorageComponent>()
        .container.withStore("supply", 1, ItemStore::Rules::empty || ItemStore::Rules::itemNamed("main:uraniumDust"))
        .withStore("drain", 1, fluidContainer)
        .withStore("recharge", 1, battery);
    attach<BeltComponent>();
}

MUraniumRefinery::~MUraniumRefinery() = default;

ItemStack MUraniumRefinery::supplySlot() const {
    return getComponent<ItemStorageComponent>().container.store("supply").getStackInSlot(0);
}

int MUraniumRefinery::getRefuAmount() const {
    return getComponent<FluidComponent>().getFluidAmount("main:refu");
}

bool MUraniumRefinery::cycle() {
    ItemContainer& container = getComponent<ItemStorageComponent>().container;
    ElectricComponent& electric = getComponent<ElectricComponent>();
    FluidComponent& tank = getComponent<FluidComponent>();
    {
        auto recharge = container.store("recharge").at(0);
        electric.rechargeFrom(*recharge, energyCap);
    }
    electric.rechargeFrom(getComponent<MultiBlockComponent>().getEnergyInput(), energyCap);
    {
        auto drain = container.store("drain").at(0);
        tank.drainInto(*drain, "main:refu");
    }
    ItemStack supply = supplySlot();
    // Without dust the count starts again, so taking the item out midway loses the steps already
    // done.
    if (supply.isEmpty() || supply.getItem()->getName() != "main:uraniumDust") {
        progress = 0;
        return false;
    }
    // The tank is tested first, so a full one costs no energy. Either wait keeps progress. At
    // exactly 19500 a step still runs, and the last one brings the tank to 20000, the most
    // onDeserialized accepts.
    if (getRefuAmount() > fullTank || !electric.tryConsume(energyPerStep)) return false;
    // The dust stays in its slot until progress goes from 299 to 300; by then it has cost 300 * 50
    // = 15000 energy.
    if (++progress < stepsPerDust) return true;
    progress = 0;
    {
        auto slot = container.store("supply").at(0);
        slot->extractOne();
    }
    tank.addFluid("main:refu", refuPerDust);
    return true;
}

void MUraniumRefinery::update() {
    LocalWorld& world = getWorld();
    uint8_t meta = getOwnMeta().value_or(0);
    glm::ivec3 into = MultiBlock::Structure::getIntoVector(meta & 3);
    bool active = cycle();
    // Bit 2 alone changes: meta 1 becomes 5 while working and 1 again when idle.
    uint8_t shown = static_cast<uint8_t>((meta & ~4) | (active ? 4 : 0));
    // The blocks below are thus written when the working state flips, not on each step.
    if (shown == meta) return;
    setOwnMeta(shown, false);
    for (int k = 2; k <= 4; ++k)
        world.setBlockMeta(getPosition() + Position(into.x * k, into.y * k, into.z * k), active ? 1 : 0, false);
}

void MUraniumRefinery::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, progress);
}

void MUraniumRefinery::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, progress);
}

void MUraniumRefinery::onDeserialized() {
    using namespace muraniumrefinery_detail;
    // 299 is the highest count cycle leaves behind, since it sets 300 back to 0 at once.
    if (progress < 0 || progress >= stepsPerDust) {
        Log::warn(formatString("MUraniumRefinery at $+: progress $+ out of range; starting from 0", getPosition(),
                               progress));
        progress = 0;
    }
    FluidComponent& tank = getComponent<FluidComponent>();
    int held = getRefuAmount();
    if (held < 0 || held > tankCapacity) {
        Log::warn(formatString("MUraniumRefinery at $+: $+ refined uranium out of range; kept within 0..$+",
                               getPosition(), held, tankCapacity));
        // The amount passed is a difference: 25000 held gives 20000 - 25000 = -5000, and -30 held
        // gives 30.
        tank.addFluid("main:refu", std::clamp(held, 0, tankCapacity) - held);
    }
}

void MUraniumRefinery::onItemStackEntering(Side, ItemStack& stack) {
    getComponent<ItemStorageComponent>().container.store("supply").insertStack(stack);
}

bool MUraniumRefinery::canConnectElectricWire(Side) {
    return true;
}

bool MUraniumRefinery::canConnectFluidPipe(Side) {
    return true;
}

// The side is ignored, and the amount in the tank sets no limit here.
int MUraniumRefinery::getMaxFluidToRelease(std::optional<Side>, const std::string& fluid) {
    return fluid == "main:refu" ? std::numeric_limits<int32_t>::max() : 0;
}
