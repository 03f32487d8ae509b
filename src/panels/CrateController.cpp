/*
 * Hands the channel to the inventory controller with manual-level recipes.
 */
#include "panels/CrateController.h"

CrateController::CrateController(ControllerChannel& channel) : InventoryController(channel, ItemRecipe::Level::Manual) {}

CrateController::~CrateController() = default;
