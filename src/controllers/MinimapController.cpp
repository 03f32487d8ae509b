/*
 * Sets up the minimap's remote map from the bound item, then updates it where the world is local.
 */
#include "controllers/MinimapController.h"

#include "World/World.h"
#include "core/Format.h"
#include "core/Log.h"
#include "items/Item.h"
#include "items/NavItem.h"

MinimapController::MinimapController(ControllerChannel& channel) : GadgetController(channel), remoteMap(this) {}

void MinimapController::initLocal(const ItemStack& stack) {
    if (const auto* nav = stack.getItemAs<NavItem>()) {
        remoteMap.init(nav->getMapLevel());
        return;
    }
    // A stack without an item would give a null pointer here; it is logged under an empty name.
    const std::string name = stack.getItem() ? stack.getItem()->getName() : std::string();
    Log::error(formatString("Attempted to open the minimap with non-nav item: $+", name));
}

void MinimapController::update() {
    if (getWorld().isLocal()) remoteMap.update();
}
