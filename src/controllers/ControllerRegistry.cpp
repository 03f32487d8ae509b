#include "controllers/ControllerRegistry.h"

#include "controllers/InventoryController.h"
#include "controllers/MapController.h"
#include "panels/BeltJunctionController.h"
#include "panels/ChemicalReactorController.h"
#include "panels/CompostBinController.h"
#include "panels/EngineeringTableController.h"
#include "panels/GrindingBowlController.h"
#include "panels/ItemExtractorController.h"
#include "panels/LogicBoxController.h"
#include "panels/MiningRigController.h"
#include "panels/ModPanelController.h"
#include "panels/NuclearReactorController.h"
#include "panels/OilRefineryController.h"
#include "panels/PotController.h"

ControllerRegistry controllerRegistry;

void ControllerRegistry::registerAllControllers() {
    registerClass<InventoryController>("main:PlayerInventoryController");
    registerClass<InventoryController>("main:ConstructionTableController", ItemRecipe::Level::ConstructionTable);
    registerClass<PotController>("main:IronPotController");
    registerClass<PotController>("main:StonePotController");
    registerClass<GrindingBowlController>("main:GrindingBowlController");
    registerClass<ChemicalReactorController>("main:ChemicalReactorController");
    registerClass<EngineeringTableController>("main:EngineeringTableController");
    registerClass<OilRefineryController>("main:OilRefineryController");
    registerClass<ItemExtractorController>("main:ItemExtractorController");
    registerClass<MiningRigController>("main:MiningRigController");
    registerClass<BeltJunctionController>("main:BeltJunctionController");
    registerClass<NuclearReactorController>("main:NuclearReactorController");
    registerClass<LogicBoxController>("main:LogicBoxController");
    registerClass<MapController>("main:MapController");
    registerClass<CompostBinController>("main:CompostBinController");
    registerClass<ModPanelController>("main:ModPanelController");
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
