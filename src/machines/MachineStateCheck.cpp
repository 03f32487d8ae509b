/*
 * Pulls stored energy and fluid amounts back into the range a machine can use, logging each
 * correction. The stores are changed through their own add and drain calls, by the difference
 * between the held and the clamped amount. A machine without the component in question is left
 * alone.
 */
#include "machines/MachineStateCheck.h"

#include <algorithm>
#include <map>

#include "core/Format.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "machines/Machine.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"

namespace MachineStateCheck {

void refuseOwnState(const Machine& machine, const std::string& why) {
    Log::warn(formatString("Machine at $+: its own state is refused ($+); it starts from its defaults.",
                           machine.getPosition(), why));
}

void keepEnergyWithin(Machine& machine, int cap) {
    auto* electric = machine.tryGetComponent<ElectricComponent>();
    if (!electric) return;
    int energy = electric->getEnergy();
    // The cap must not be negative, as std::clamp needs its bounds in order.
    int kept = std::clamp(energy, 0, cap);
    if (kept == energy) return;
    Log::warn(formatString("Machine at $+: its stored energy $+ is outside 0 to $+; it holds $+.", machine.getPosition(),
                           energy, cap, kept));
    // The difference carries the sign: 1200 under a cap of 1000 adds -200, while -50 adds 50.
    electric->addEnergy(kept - energy);
}

void keepFluidsWithin(Machine& machine, int cap) {
    auto* tanks = machine.tryGetComponent<FluidComponent>();
    if (!tanks) return;
    // Looping over a copy keeps the iteration valid while tanks are filled or drained below.
    const std::map<std::string, int32_t> fluids = tanks->getFluids();
    for (const auto& [fluid, amount] : fluids) {
        int kept = std::clamp(amount, 0, cap);
        if (kept == amount) continue;
        Log::warn(formatString("Machine at $+: its tank of '$+' holds $+, outside 0 to $+; it holds $+.",
                               machine.getPosition(), fluid, amount, cap, kept));
        if (kept > amount)
            tanks->addFluid(fluid, kept - amount);
        else
            tanks->drainFluid(fluid, amount - kept);
    }
}

} // namespace MachineStateCheck
