#include "controllers/MapController.h"

void MapController::onConnect(IEquipment::MapLevel level) {
    mapLevel = level;
}
