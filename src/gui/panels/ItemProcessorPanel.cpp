/*
 * Builds one panel for several item processing machines, with the machine type M supplying the
 * names, the help page and the processing rule. getRightPanel assembles the tabs, and the
 * remaining methods make the general page and its repeated pieces. Live values come from the
 * controller, while the recipe list asks M directly. The trigger callbacks hold a plain pointer to
 * the controller, so it must outlive them.
 */
#include "gui/panels/ItemProcessorPanel.h"

#include "core/Format.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/FormSection.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/TabList.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/DataOutputTable.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/ProgressIndicator.h"
#include "ingame/ItemProcRuleExplorer.h"
#include "machines/MElectricFurnace.h"
#include "machines/MMacerator.h"
#include "panels/ItemProcessorController.h"
#include "render/Material.h"

namespace item_processor_panel {

constexpr glm::vec4 white(1, 1, 1, 1);

} // namespace item_processor_panel

// M has to provide machineBlockName, displayName, helpUrl and getOutputItemS as members that can
// be used without an object.
template <typename M>
Widget* ItemProcessorPanel<M>::getRightPanel(ItemProcessorController<M>& controller) {
    using Trigger = MItemProcessor::Trigger;
    Material& icon = MachinePanelParts::blockIcon(M::machineBlockName);
    // Wraps the machine's own rule, so the recipe list shows what M makes of an item and needs no
    // second table.
    auto process = [](ItemStack& stack) { return M::getOutputItemS(stack); };
    // The machine's name goes into these strings to keep those of one machine apart from
    // another's. The settings string uses the block name and the others the display name, so
    // changing displayName changes those too.
    auto* tabs = new TabList(
        formatString("/item-proc/$+/tab-list", M::displayName), new Page(icon, "General", makeGeneralPage(controller)),
        new Page(Material::recipeBookIcon, "Recipes",
                 new ItemProcRuleExplorer(formatString("/item-proc/$+/rule-explorer", M::displayName), process)),
        new Page(Material::dataOutputs, "Data outputs",
                 new DataOutputTable(makeTriggerSetter(controller, "Input slot empty:", Trigger::InputEmpty),
                                     makeTriggerSetter(controller, "Not enough power:", Trigger::NotEnoughPower))),
        MachinePanelParts::configPage(controller.getPlayer(), M::machineBlockName,
                                      formatString("/item-processor/$+/config", M::machineBlockName), icon,
                                      controller),
        MachinePanelParts::helpPage(M::helpUrl, formatString("/item-proc/$+/help", M::displayName)));
    return new Column(new Center(new IconText(icon, M::displayName, item_processor_panel::white)),
                      Layout::WithProportion<1>{}, tabs);
}

template <typename M>
Widget* ItemProcessorPanel<M>::makeGeneralPage(ItemProcessorController<M>& controller) {
    using Controller = ItemProcessorController<M>;
    // Reads downward as the path of the energy, from the battery in the recharge slot to the
    // machine's own store.
    auto* energy = new Column(
        MachinePanelParts::machineSlot(controller, "machine.recharge", 0, Color::rechargeHighlight,
                                       "Recharge machine from battery"),
        new IconLabel(Material::downArrow), new Panel(glm::ivec2(0, 2), glm::vec4(0.0f)),
        new Center(new BatteryView(controller.storedEnergy, Controller::energyCapacity, 1000, 6)));
    auto* work = new Row(
        new Center(MachinePanelParts::machineSlot(controller, "machine.input", 0, Color::inputHighlight, "Input")),
        new Center(new ProgressIndicator<int>(controller.progress, Controller::progressTotal)),
        new Center(MachinePanelParts::machineSlot(controller, "machine.output", 0, Color::faded, "Output")));
    // Slots 0 to 3 of the upgrades group are written out one by one, so a machine with more of
    // them would need further entries here.
    auto* upgrades = new Column(new Center(new IconLabel(Material::upgradeIcon)),
                                new Center(makeUpgradeSlot(controller, 0)), new Center(makeUpgradeSlot(controller, 1)),
                                new Center(makeUpgradeSlot(controller, 2)), new Center(makeUpgradeSlot(controller, 3)));
    return new Row(new Center(new FormSection(energy)), Layout::WithProportion<1>{},
                   new Center(new FormSection(work)), new Center(new FormSection(upgrades)));
}

// Makes one line of the data output table, which ties a trigger of the machine to a channel.
template <typename M>
Widget* ItemProcessorPanel<M>::makeTriggerSetter(ItemProcessorController<M>& controller, const std::string& text,
                                                 MItemProcessor::Trigger trigger) {
    ItemProcessorController<M>* c = &controller;
    // The trigger's number is its place in triggerChannels, so the order of the enum and that of
    // the array must agree.
    const auto index = static_cast<size_t>(trigger);
    // The channel is read again inside the callback, so the setter gets the value at that moment
    // and not the one from when the panel was built.
    return new DataOutputTable::Entry(new Label(text, item_processor_panel::white), controller.triggerChannels[index],
                                      [c, trigger, index] { c->setTriggerChannel(trigger, c->triggerChannels[index]); });
}

template <typename M>
Widget* ItemProcessorPanel<M>::makeUpgradeSlot(ItemProcessorController<M>& controller, int index) {
    return MachinePanelParts::machineSlot(controller, "machine.upgrades", index, Color::upgradeHighlight, "Upgrades");
}

// The member templates are defined in this source file, so other files can link only to the
// machines named here. A further machine type needs its own line, or its panel fails to link.
template class ItemProcessorPanel<MElectricFurnace>;
template class ItemProcessorPanel<MMacerator>;
