/*
 * Mirrors a barrel from host to client. On the host, update polls the machine, compares it with
 * the values last sent and calls showTier or showFluid; on the client, the two handlers store what
 * arrives in the same fields.
 */
#include "panels/BarrelController.h"

#include "World/World.h"
#include "gui/Color.h"
#include "items/IFluidContainingItem.h"
#include "machines/MBarrel.h"

BarrelController::BarrelController(ControllerChannel& channel)
    : InventoryController(channel, ItemRecipe::Level::Manual),
      showTier(this, RunsOn::Client, [this](BarrelTier value) { tier = value; }),
      showFluid(this, RunsOn::Client, [this](std::string name, int32_t amount) {
          fluidName = std::move(name);
          fluidAmount = amount;
      }) {}

BarrelController::~BarrelController() = default;

void BarrelController::onConnect(std::shared_ptr<Machine> boundMachine) {
    bindMachine(boundMachine);
    barrel = std::dynamic_pointer_cast<MBarrel>(boundMachine);
}

void BarrelController::update() {
    InventoryController::update();
    if (getRunsOnPolicy() != RunsOn::Host || !barrel || isMachineGone()) return;
    // An empty tier means none was sent yet, so the block is looked up again each update until it
    // proves to be a Barrel.
    if (!tier)
        if (auto* block = dynamic_cast<Barrel*>(&getWorld().getBlockById(barrel->getBlockId()))) {
            tier = block->getTier();
            showTier(*tier);
        }
    std::string name = barrel->getFluidName();
    int amount = barrel->getFluidAmount();
    // Name and amount travel together: going from 5 to 6 of one fluid sends the name again.
    if (name == fluidName && amount == fluidAmount) return;
    fluidName = name;
    fluidAmount = amount;
    showFluid(fluidName, fluidAmount);
}

glm::vec4 BarrelController::getSlotHighlight(const std::string& group, int, ItemStack& stack) {
    const ItemStack& looked = group == "machine.supply" || group == "machine.drain" ? getCursorStack() : stack;
    return looked.getItemAs<IFluidContainingItem>() ? Color::inputHighlight : glm::vec4(0.0f);
}
