#include "controllers/ControllerRegistry.h"

#include "controllers/InventoryController.h"
#include "controllers/MapController.h"
#include "panels/AccumulatorController.h"
#include "panels/BarrelController.h"
#include "panels/CombustionGeneratorController.h"
#include "panels/CrateController.h"
#include "panels/NuclearReactorController.h"

ControllerRegistry controllerRegistry;

void ControllerRegistry::registerAllControllers() {
    registerClass<InventoryController>("main:PlayerInventoryController");
    registerClass<InventoryController>("main:ConstructionTableController", ItemRecipe::Level::ConstructionTable);
    registerClass<CrateController>("main:CrateController");
    registerClass<BarrelController>("main:BarrelController");
    registerClass<AccumulatorController>("main:AccumulatorController");
    registerClass<CombustionGeneratorController>("main:CombustionGeneratorController");
    registerClass<MapController>("main:MapController");
    registerClass<NuclearReactorController>("main:NuclearReactorController");
}

void ControllerRegistry::shutdown() {
    factories.clear();
}

std::unique_ptr<Controller> ControllerRegistry::createController(ControllerChannel& channel,
                                                                 const std::string& id) const {
    auto found = factories.find(id);
    if (found == factories.end()) return nullptr;
    return found->second(channel);
}

void ControllerRegistry::registerController(const std::string& id, Factory factory) {
    factories[id] = std::move(factory);
}
