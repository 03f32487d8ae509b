#include "controllers/ControllerRegistry.h"

#include "controllers/InventoryController.h"
#include "controllers/MapController.h"
#include "panels/EngineeringTableController.h"
#include "panels/ItemExtractorController.h"
#include "panels/LogicBoxController.h"
#include "panels/MiningRigController.h"
#include "panels/NuclearReactorController.h"
#include "panels/OilRefineryController.h"
#include "panels/PotController.h"

ControllerRegistry controllerRegistry;

void ControllerRegistry::registerAllControllers() {
    registerClass<InventoryController>("main:PlayerInventoryController");
    registerClass<InventoryController>("main:ConstructionTableController", ItemRecipe::Level::ConstructionTable);
    registerClass<PotController>("main:IronPotController");
    registerClass<PotController>("main:StonePotController");
    registerClass<EngineeringTableController>("main:EngineeringTableController");
    registerClass<ItemExtractorController>("main:ItemExtractorController");
    registerClass<MiningRigController>("main:MiningRigController");
    registerClass<MapController>("main:MapController");
    registerClass<OilRefineryController>("main:OilRefineryController");
    registerClass<NuclearReactorController>("main:NuclearReactorController");
    registerClass<LogicBoxController>("main:LogicBoxController");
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
