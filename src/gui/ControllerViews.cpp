/*
 * Chooses the widget for a controller by the controller's run-time class. registerAll fills a
 * table from class to build function and also sets the GUI hooks in clientServices; build then
 * looks up the class of the controller it is given and calls the function found. registerAll
 * therefore has to run before the first build, or every controller gets the empty fallback panel.
 * Most entries wrap a right-hand part in the inventory screen, and the rest return a widget of
 * their own.
 */
#include "gui/ControllerViews.h"

#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "controllers/InventoryController.h"
#include "controllers/JetpackController.h"
#include "controllers/MapController.h"
#include "controllers/MinimapController.h"
#include "core/ClientServices.h"
#include "gui/InventoryScreen.h"
#include "gui/Panel.h"
#include "gui/ToolTip.h"
#include "gui/panels/AccumulatorPanel.h"
#include "gui/panels/BarrelPanel.h"
#include "gui/panels/BeltJunctionPanel.h"
#include "gui/panels/ChemicalReactorPanel.h"
#include "gui/panels/CombustionGeneratorPanel.h"
#include "gui/panels/CompostBinPanel.h"
#include "gui/panels/CratePanel.h"
#include "gui/panels/EngineeringTablePanel.h"
#include "gui/panels/GrindingBowlPanel.h"
#include "gui/panels/ItemExtractorPanel.h"
#include "gui/panels/ItemProcessorPanel.h"
#include "gui/panels/JetpackPanel.h"
#include "gui/panels/LogicBoxPanel.h"
#include "gui/panels/MinimapPanel.h"
#include "gui/panels/MiningRigPanel.h"
#include "gui/panels/ModPanel.h"
#include "gui/panels/NuclearReactorPanel.h"
#include "gui/panels/OilRefineryPanel.h"
#include "gui/panels/PotPanel.h"
#include "gui/panels/PumpPanel.h"
#include "gui/panels/QuartzClockPanel.h"
#include "gui/panels/SteamGeneratorPanel.h"
#include "gui/panels/SubstationPanel.h"
#include "gui/panels/UraniumRefineryPanel.h"
#include "ingame/MapMenu.h"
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

namespace controller_views {

// The table is created on the first call, so registration works however early it happens. It is
// returned by reference, so registerView and build share the same entries.
std::unordered_map<std::type_index, ControllerViews::Build>& controllerViewTable() {
    static std::unordered_map<std::type_index, ControllerViews::Build> table;
    return table;
}

// A machine panel: the inventory screen with the controller's right-hand part.
template <typename C>
void registerMachinePanel(Widget* (*rightPanel)(C&)) {
    // The lambda keeps its own copy of the function pointer, so the entry stays usable after this
    // call returns. The key is typeid(C), the class that the lambda casts to.
    ControllerViews::registerView(typeid(C), [rightPanel](Controller& controller) {
        // The cast has no run-time check. It holds because build reaches this entry only when the
        // controller's class is exactly C.
        auto& panel = static_cast<C&>(controller);
        return InventoryScreen::build(panel, rightPanel(panel));
    });
}

} // namespace controller_views

// Calling it again replaces each entry and hook with an equal one. A new controller class needs a
// line here, or a registerView call elsewhere, before its view can be built.
void ControllerViews::registerAll() {
    // These hooks let code that knows only clientServices reach the GUI. They must be set before
    // anything calls through them.
    clientServices.backpackWidget = InventoryScreen::createBackpackWidget;
    // Wraps a member call in a plain function, so the caller passes the tooltip as an argument and
    // needs no definition of ToolTip.
    clientServices.addToolTipLine = [](ToolTip& tip, glm::vec4 color, const std::string& text) {
        tip.addLine(color, text);
    };
    clientServices.anyPopupsOpen = Widget::anyPopupsOpen;
    // The player's own inventory takes the construction panel as its right-hand part, where the
    // machine entries take a panel made for their controller.
    registerView(typeid(InventoryController), [](Controller& controller) {
        auto& inventory = static_cast<InventoryController&>(controller);
        return InventoryScreen::build(inventory, InventoryScreen::createConstructionPanel(inventory));
    });
    // For a crate, CratePanel::build makes the right-hand part first, and InventoryScreen::build
    // then receives it together with the controller.
    controller_views::registerMachinePanel<CrateController>(CratePanel::build);
    controller_views::registerMachinePanel<BarrelController>(BarrelPanel::build);
    controller_views::registerMachinePanel<AccumulatorController>(AccumulatorPanel::build);
    controller_views::registerMachinePanel<CombustionGeneratorController>(CombustionGeneratorPanel::build);
    // This entry and the two after it take the same steps as registerMachinePanel, written out. A
    // lambda accepts any builder that can be called with the controller, while the helper needs a
    // function of exactly the type Widget*(C&).
    registerView(typeid(NuclearReactorController), [](Controller& controller) {
        auto& reactor = static_cast<NuclearReactorController&>(controller);
        return InventoryScreen::build(reactor, NuclearReactorPanel::build(reactor));
    });
    registerView(typeid(OilRefineryController), [](Controller& controller) {
        auto& refinery = static_cast<OilRefineryController&>(controller);
        return InventoryScreen::build(refinery, OilRefineryPanel::build(refinery));
    });
    registerView(typeid(PotController), [](Controller& controller) {
        auto& pot = static_cast<PotController&>(controller);
        return InventoryScreen::build(pot, PotPanel::build(pot));
    });
    controller_views::registerMachinePanel<EngineeringTableController>(EngineeringTablePanel::build);
    controller_views::registerMachinePanel<ItemExtractorController>(ItemExtractorPanel::build);
    controller_views::registerMachinePanel<MiningRigController>(MiningRigPanel::build);
    controller_views::registerMachinePanel<LogicBoxController>(LogicBoxPanel::build);
    controller_views::registerMachinePanel<SubstationController>(SubstationPanel::getRightPanel);
    controller_views::registerMachinePanel<UraniumRefineryController>(UraniumRefineryPanel::getRightPanel);
    // Each instance of the ItemProcessorController template is a class of its own with its own
    // typeid, so the macerator and the electric furnace need separate entries. Another machine of
    // this kind would need one more.
    controller_views::registerMachinePanel<ItemProcessorController<MMacerator>>(
        ItemProcessorPanel<MMacerator>::getRightPanel);
    controller_views::registerMachinePanel<ItemProcessorController<MElectricFurnace>>(
        ItemProcessorPanel<MElectricFurnace>::getRightPanel);
    controller_views::registerMachinePanel<PumpController>(PumpPanel::build);
    controller_views::registerMachinePanel<QuartzClockController>(QuartzClockPanel::build);
    controller_views::registerMachinePanel<SteamGeneratorController>(SteamGeneratorPanel::build);
    // From here on the builder's widget is returned as it is, without InventoryScreen::build, so
    // these panels lay out their whole view themselves.
    registerView(typeid(ModPanelController), [](Controller& controller) {
        return ModPanel::build(static_cast<ModPanelController&>(controller));
    });
    registerView(typeid(GrindingBowlController), [](Controller& controller) {
        return GrindingBowlPanel::build(static_cast<GrindingBowlController&>(controller));
    });
    registerView(typeid(ChemicalReactorController), [](Controller& controller) {
        return ChemicalReactorPanel::build(static_cast<ChemicalReactorController&>(controller));
    });
    registerView(typeid(BeltJunctionController), [](Controller& controller) {
        return BeltJunctionPanel::build(static_cast<BeltJunctionController&>(controller));
    });
    registerView(typeid(MapController), [](Controller& controller) {
        return MapMenu::buildPanel(static_cast<MapController&>(controller));
    });
    registerView(typeid(CompostBinController), [](Controller& controller) {
        return CompostBinPanel::build(static_cast<CompostBinController&>(controller));
    });
    registerView(typeid(JetpackController), [](Controller& controller) {
        return JetpackPanel::build(static_cast<JetpackController&>(controller));
    });
    registerView(typeid(MinimapController), [](Controller& controller) {
        return MinimapPanel::build(static_cast<MinimapController&>(controller));
    });
}

// A second registration for the same class replaces the first, so the last one wins. The function
// must not be empty, since build calls it unchecked and an empty std::function throws when called.
void ControllerViews::registerView(std::type_index controllerClass, Build build) {
    controller_views::controllerViewTable()[controllerClass] = std::move(build);
}

Widget* ControllerViews::build(Controller& controller) {
    auto& table = controller_views::controllerViewTable();
    // On a reference, typeid gives the object's actual class as long as Controller has a virtual
    // function. The match is exact: a class derived from a registered one does not find its base's
    // entry.
    auto found = table.find(typeid(controller));
    // An unregistered class gets a new panel of zero size and zero alpha, so the caller receives a
    // widget and not null.
    if (found == table.end()) return new Panel(glm::ivec2(0, 0), glm::vec4(0.0f));
    // The registered function runs on every call; no widget is kept here between calls.
    return found->second(controller);
}
