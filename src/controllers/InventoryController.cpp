#include "controllers/InventoryController.h"

void InventoryController::onConnect() {
    connected = true;
}
