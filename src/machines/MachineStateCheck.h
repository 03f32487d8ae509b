#pragma once
// Checks of what a machine reads from its state entry: a value outside the
// range the machine can use is logged and replaced, so that a damaged or
// edited entry never makes a machine create energy, fluid or items.
#include <string>

class Machine;

namespace MachineStateCheck {

// Logs that the kind's own state was refused and the machine starts from
// its defaults (its stores keep what they hold).
void refuseOwnState(const Machine& machine, const std::string& why);
// Brings the electric store within 0 to `cap`.
void keepEnergyWithin(Machine& machine, int cap);
// Brings every tank of the fluid component within 0 to `cap`.
void keepFluidsWithin(Machine& machine, int cap);

} // namespace MachineStateCheck
