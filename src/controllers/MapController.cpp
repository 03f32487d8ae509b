/*
 * Hands the map level and, where the world is local, each update to the remote map.
 */
#include "controllers/MapController.h"

#include "World/World.h"
#include "core/ClientServices.h"

MapController::MapController(ControllerChannel& channel) : Controller(channel), remoteMap(this) {}

void MapController::onConnect(IEquipment::MapLevel level) {
    remoteMap.init(level);
}

void MapController::update() {
    Controller::update();
    if (getWorld().isLocal()) remoteMap.update();
}

// False when no popup hook is set.
bool MapController::isBusy() { return clientServices.anyPopupsOpen && clientServices.anyPopupsOpen(); }
