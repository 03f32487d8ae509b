/*
 * Mirrors the worn jetpack's fluid name and amount to the client's gauge. The host's update
 * compares the bound stack with the values last sent and calls showFluidOp only on a difference.
 */
#include "controllers/JetpackController.h"

#include <algorithm>

#include "World/World.h"
#include "items/Jetpack.h"

JetpackController::JetpackController(ControllerChannel& channel)
    : GadgetController(channel),
      showFluidOp(this, RunsOn::Client, [this](const std::string& name, uint32_t amount) {
          // The gauge reads an int and draws up to the tank's capacity.
          fluidName = name;
          fluidAmount = static_cast<int>(std::min<uint32_t>(amount, Jetpack::capacity));
      }) {}

void JetpackController::update() {
    if (!getWorld().isLocal()) return;
    const ItemStack& stack = getBoundStack();
    const auto* jetpack = stack.getItemAs<Jetpack>();
    if (!jetpack) return;
    const std::string name = jetpack->getFluidName(stack);
    const int amount = jetpack->getFluidAmount(stack);
    if (name == fluidName && amount == fluidAmount) return;
    fluidName = name;
    fluidAmount = amount;
    // A negative amount goes out as 0, since the cast would turn -1 into 4294967295, which the
    // client would cap to a full tank.
    showFluidOp(name, static_cast<uint32_t>(std::max(amount, 0)));
}
