/*
 * Creates the built-in fluids and owns them in a map by name. Lookups give bare pointers, valid
 * until shutdown or until the same name is registered again.
 */
#include "content/FluidRegistry.h"

#include "core/Sound.h"

FluidRegistry fluidRegistry;

void FluidRegistry::registerAllFluids() {
    // The setters act on the stored fluid itself, since registerFluid returns a reference to it.
    registerFluid<Fluid>("main:water", "Water", "fluid/water", 0.012f, 0, 0, Sound::waterIn, Sound::waterOut)
        .withMapColor({0, 0.5f, 1, 1})
        .withFlowRate(16);
    registerFluid<Fluid>("main:oil", "Crude Oil", "fluid/oil", 0.02f, 1, 0, Sound::oilIn, Sound::oilOut)
        .withMapColor({0.1f, 0.1f, 0.1f, 1})
        .withFlowRate(4);
    // From here on no setters follow, so these fluids keep the default colour and a flow rate of
    // 1, against 16 for water.
    registerFluid<Fluid>("main:petrol", "Petrol", "fluid/petrol", 0.0f, 1, 0, Sound::NONE, Sound::NONE);
    registerFluid<Fluid>("main:refu", "Refined Uranium", "fluid/refu", 0.0f, 2, 1, Sound::NONE, Sound::NONE);
    registerFluid<Fluid>("main:plutonium", "Plutonium", "fluid/plutonium", 0.0f, 2, 1, Sound::NONE, Sound::NONE);
}

void FluidRegistry::shutdown() {
    fluids.clear();
}

Fluid* FluidRegistry::getFluidByName(const std::string& name) const {
    auto found = fluids.find(name);
    return found == fluids.end() ? nullptr : found->second.get();
}

void FluidRegistry::forEachFluid(const std::function<void(Fluid*)>& f) const {
    for (const auto& [name, fluid] : fluids) f(fluid.get());
}
