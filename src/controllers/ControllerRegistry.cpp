/*
 * Keeps a table from controller id strings to factories and builds controllers from it on request.
 * Each registration wraps a class and its extra constructor arguments in a factory, which
 * createController later calls with the channel the controller is to serve. The table starts
 * empty, so registration has to run before the first lookup.
 */
#include "controllers/ControllerRegistry.h"

#include "controllers/InventoryController.h"
#include "controllers/JetpackController.h"
#include "controllers/MapController.h"
#include "controllers/MinimapController.h"
#include "machines/MElectricFurnace.h"
#include "machines/MMacerator.h"
#include "panels/AccumulatorController.h"
#include "panels/BarrelController.h"
#include "panels/BeltJunctionController.h"
#include "panels/ChemicalReactorController.h"
#include "panels/CombustionGeneratorController.h"
#include "panels/CompostBinController.h"
#include "panels/CrateController.h"
#include "panels/EngineeringTableController.h"
#include "panels/GrindingBowlController.h"
#include "panels/ItemExtractorController.h"
#include "panels/ItemProcessorController.h"
#include "panels/LogicBoxController.h"
#include "panels/MiningRigController.h"
#include "panels/ModPanelController.h"
#include "panels/NuclearReactorController.h"
#include "panels/OilRefineryController.h"
#include "panels/PotController.h"
#include "panels/PumpController.h"
#include "panels/QuartzClockController.h"
#include "panels/SteamGeneratorController.h"
#include "panels/SubstationController.h"
#include "panels/UraniumRefineryController.h"

ControllerRegistry controllerRegistry;

void ControllerRegistry::registerAllControllers() {
    registerClass<InventoryController>("main:PlayerInventoryController");
    // The same class as the entry above, with its recipe level fixed here: the factory stores the
    // extra argument and passes it after the channel. The entry without one gets the constructor's
    // default, Level::Manual.
    registerClass<InventoryController>("main:ConstructionTableController", ItemRecipe::Level::ConstructionTable);
    registerClass<CrateController>("main:CrateController");
    // Several ids may share a class. The factory receives only the channel, so the controller is
    // not told under which id it was built.
    registerClass<PotController>("main:IronPotController");
    registerClass<PotController>("main:StonePotController");
    registerClass<BarrelController>("main:BarrelController");
    registerClass<GrindingBowlController>("main:GrindingBowlController");
    registerClass<PumpController>("main:PumpController");
    registerClass<SteamGeneratorController>("main:SteamGeneratorController");
    registerClass<ChemicalReactorController>("main:ChemicalReactorController");
    registerClass<EngineeringTableController>("main:EngineeringTableController");
    registerClass<AccumulatorController>("main:AccumulatorController");
    registerClass<OilRefineryController>("main:OilRefineryController");
    registerClass<CombustionGeneratorController>("main:CombustionGeneratorController");
    // The template makes a separate class for each machine type, so the id carries the machine's
    // name and another machine needs its own line.
    registerClass<ItemProcessorController<MMacerator>>("main:ItemProcessorController:main:macerator");
    registerClass<ItemProcessorController<MElectricFurnace>>("main:ItemProcessorController:main:electricFurnace");
    registerClass<ItemExtractorController>("main:ItemExtractorController");
    registerClass<MiningRigController>("main:MiningRigController");
    registerClass<BeltJunctionController>("main:BeltJunctionController");
    registerClass<UraniumRefineryController>("main:UraniumRefineryController");
    registerClass<NuclearReactorController>("main:NuclearReactorController");
    registerClass<SubstationController>("main:SubstationController");
    registerClass<QuartzClockController>("main:QuartzClockController");
    registerClass<LogicBoxController>("main:LogicBoxController");
    registerClass<MapController>("main:MapController");
    registerClass<MinimapController>("main:MinimapController");
    registerClass<JetpackController>("main:JetpackController");
    registerClass<CompostBinController>("main:CompostBinController");
    registerClass<ModPanelController>("main:ModPanelController");
}

// Controllers built earlier belong to their callers and live on; only later lookups come back
// null.
void ControllerRegistry::shutdown() {
    factories.clear();
}

std::unique_ptr<Controller> ControllerRegistry::createController(ControllerChannel& channel,
                                                                 const std::string& id) const {
    // Looked up with find, because operator[] would enter an empty factory for an unknown id, and
    // calling an empty std::function throws.
    auto found = factories.find(id);
    if (found == factories.end()) return nullptr;
    return found->second(channel);
}

// The last registration under an id wins, so a replacement for a controller listed above must be
// entered after registerAllControllers has run.
void ControllerRegistry::registerController(const std::string& id, Factory factory) {
    factories[id] = std::move(factory);
}
