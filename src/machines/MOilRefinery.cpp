/*
 * Turns oil into petrol in a fixed sequence per step: update() takes in energy and oil, refines
 * once if switched on, then fills the drain container, so petrol can leave in the step that made
 * it. Both fluids share one FluidComponent and are told apart by name, with tankCapacity applied
 * to each separately. The block meta picks the input face, from which the pipe rules for both
 * fluids follow. State and configuration use the same one-value format, so the configuration
 * methods go through the state methods.
 */
#include "machines/MOilRefinery.h"

#include <algorithm>
#include <limits>

#include "World/LocalWorld.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "items/IEnergyContainingItem.h"
#include "items/IFluidContainingItem.h"
#include "machines/MachineConfig.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialCodec.h"

namespace moilrefinery_detail {
// A full store of 1000 lasts for 100 refining steps at 10 each.
constexpr int energyCap = 1000;
constexpr int energyPerStep = 10;
constexpr int petrolPerOil = 20;
} // namespace moilrefinery_detail

MOilRefinery::MOilRefinery(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<ElectricComponent>();
    FluidComponent& fluid = attach<FluidComponent>();
    // A network joined to the refinery is offered petrol.
    for (Side side : Side::all) fluid.setDefaultFluidOnSide(side, "main:petrol");
    const ItemStore::Rules battery = ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IEnergyContainingItem>();
    const ItemStore::Rules fluidContainer =
        ItemStore::Rules::empty || ItemStore::Rules::itemExtends<IFluidContainingItem>();
    attach<ItemStorageComponent>()
        .container.withStore("supply", 1, fluidContainer)
        .withStore("drain", 1, fluidContainer)
        .withStore("recharge", 1, battery);
}

MOilRefinery::~MOilRefinery() = default;

// The remainder keeps any meta value within the six sides: 8 gives side 2. A missing meta counts
// as 0.
Side MOilRefinery::getInputFace() {
    return Side(getOwnMeta().value_or(0) % 6);
}

int MOilRefinery::getOilAmount() const {
    return getComponent<FluidComponent>().getFluidAmount("main:oil");
}

int MOilRefinery::getPetrolAmount() const {
    return getComponent<FluidComponent>().getFluidAmount("main:petrol");
}

void MOilRefinery::refine() {
    using namespace moilrefinery_detail;
    FluidComponent& tank = getComponent<FluidComponent>();
    // The order of the tests matters: tryConsume() spends the energy, so it comes last and nothing
    // is paid when oil or room is lacking. Room means at most 19980 petrol, so that 20 more just
    // fill the tank.
    if (getOilAmount() > 0 && getPetrolAmount() <= tankCapacity - petrolPerOil &&
        getComponent<ElectricComponent>().tryConsume(energyPerStep)) {
        tank.drainFluid("main:oil", 1);
        tank.addFluid("main:petrol", petrolPerOil);
    }
}

void MOilRefinery::update() {
    using namespace moilrefinery_detail;
    ItemContainer& container = getComponent<ItemStorageComponent>().container;
    ElectricComponent& electric = getComponent<ElectricComponent>();
    FluidComponent& tank = getComponent<FluidComponent>();
    AttributionComponent& attribution = getComponent<AttributionComponent>();
    {
        // The battery and supply slots are served even with the switch off, so the machine can be
        // stocked while it stands still.
        auto recharge = container.store("recharge").at(0);
        electric.rechargeFrom(*recharge, energyCap);
    }
    {
        auto supply = container.store("supply").at(0);
        tank.refillFrom(*supply);
    }
    // Tested before refining, which may use up the last unit of oil and so hide that there was
    // any.
    if (getOilAmount() > 0) attribution.grantAchievementFor(AttributionComponent::placedKey, "main:FossilFuels", 2);
    if (switchedOn) {
        // Energy from the wire is drawn only while switched on, and from the one side that
        // canConnectElectricWire() allows.
        electric.rechargeFrom(Side::Bottom, energyCap);
        refine();
    }
    if (getPetrolAmount() > 0) attribution.grantAchievementFor(AttributionComponent::placedKey, "main:FossilFuels", 3);
    {
        auto drain = container.store("drain").at(0);
        tank.drainInto(*drain, "main:petrol");
    }
}

void MOilRefinery::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, switchedOn);
}

void MOilRefinery::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, switchedOn);
}

void MOilRefinery::onDeserialized() {
    // Each tank holds 0 to its capacity; more would be fluid out of nothing.
    FluidComponent& tank = getComponent<FluidComponent>();
    for (const char* fluid : {"main:oil", "main:petrol"}) {
        int held = tank.getFluidAmount(fluid);
        if (held >= 0 && held <= tankCapacity) continue;
        Log::warn(formatString("MOilRefinery at $+: $+ of $+ out of range; kept within 0..$+", getPosition(), held,
                               fluid, tankCapacity));
        // Adds the difference to the nearest allowed amount, which may be negative: 25000 held
        // gives 20000 - 25000 = -5000, and -5 held gives +5.
        tank.addFluid(fluid, std::clamp(held, 0, tankCapacity) - held);
    }
}

void MOilRefinery::saveMainConfig(MachineConfig& config) {
    config.blockName = "main:oilRefinery";
    config.displayName = "Oil Refinery";
    // Writes the same bytes as the saved state, which lets loadMainConfig() read them with
    // deserializeState(). A new field in the state would therefore enter the configuration too.
    serializeState(config.componentConfigs[std::string()]);
}

void MOilRefinery::loadMainConfig(const MachineConfig& config, bool) {
    auto own = config.componentConfigs.find(std::string());
    // A configuration without this entry leaves the current switch setting unchanged.
    if (own == config.componentConfigs.end()) {
        Log::warn(formatString("MOilRefinery at $+: a configuration without the switch is ignored", getPosition()));
        return;
    }
    deserializeState(own->second.data(), own->second.size());
}

bool MOilRefinery::canConnectElectricWire(Side side) {
    return side == Side::Bottom;
}

bool MOilRefinery::canConnectFluidPipe(Side side) {
    // Halving the side number puts sides 0 and 1, 2 and 3, 4 and 5 into pairs, so pipes join at
    // the input face and its partner. This needs opposite sides to have paired numbers, as the
    // release rule below uses opposite().
    return side.asNumber() / 2 == getInputFace().asNumber() / 2;
}

// A request without a side skips the face test and is limited by fluid and room alone. With 19500
// oil held, 500 more are accepted; an overfull tank gives 0, not a negative amount.
int MOilRefinery::getMaxFluidToAccept(std::optional<Side> side, const std::string& fluid) {
    if (side && *side != getInputFace()) return 0;
    if (fluid != "main:oil") return 0;
    return std::max(0, tankCapacity - getOilAmount());
}

// Petrol has no limit of its own here, so a caller must not take the result for the amount in the
// tank.
int MOilRefinery::getMaxFluidToRelease(std::optional<Side> side, const std::string& fluid) {
    if (side && *side != getInputFace().opposite()) return 0;
    return fluid == "main:petrol" ? std::numeric_limits<int32_t>::max() : 0;
}
