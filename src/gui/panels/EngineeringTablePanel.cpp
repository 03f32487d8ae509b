/*
 * Builds the engineering table's panel: build makes the title, the tabs and the selected recipe
 * below them, with the other methods filling the tabs. The recipe book sends a chosen recipe's id
 * to the controller. The selected recipe and the data outputs both hang on recipeUpdateCounter, so
 * they follow the recipe the controller holds. Callbacks and builders keep a plain pointer to the
 * controller, which must therefore outlive them.
 */
#include "gui/panels/EngineeringTablePanel.h"

#include <string>

#include "content/ItemRecipeRegistry.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/HorizontalSeparator.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/TabList.h"
#include "gui/panels/MachinePanelParts.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/DataInputTable.h"
#include "gui/widgets/DataOutputTable.h"
#include "gui/widgets/Explorer.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/ProgressIndicator.h"
#include "gui/widgets/StaticItemSlot.h"
#include "gui/widgets/Switch.h"
#include "panels/EngineeringTableController.h"
#include "render/Material.h"
#include "render/TextLayout.h"

namespace engineering_table_panel {

constexpr glm::vec4 white(1.0f, 1.0f, 1.0f, 1.0f);

// An empty, transparent widget that gives a proportion marker something to stretch, so that what
// follows is pushed to the right.
Widget* filler() { return new Panel(glm::ivec2(0, 0), glm::vec4(0.0f)); }

// The stack is captured by value, so the slot keeps its own copy and the caller's stack may change
// or go away.
Widget* showing(const ItemStack& stack) {
    return new StaticItemSlot([stack] { return stack; });
}

// Six slots of the group from `first`, top to bottom.
Widget* slotColumn(EngineeringTableController& controller, const std::string& group, int first) {
    std::vector<Widget*> slots;
    for (int slot = first; slot < first + 6; ++slot) slots.push_back(new ItemSlot(&controller, group, slot));
    return new Column(slots);
}

} // namespace engineering_table_panel

Widget* EngineeringTablePanel::makeInputRows(const std::vector<ItemStack>& inputs) {
    using namespace engineering_table_panel;
    std::vector<Widget*> rows;
    // Each pass makes one row. With 8 inputs, first = 0 takes inputs 0 to 5 and first = 6 takes 6
    // and 7; an empty list gives a column without rows.
    for (size_t first = 0; first < inputs.size(); first += 6) {
        std::vector<Widget*> slots;
        // The size test must come along with the limit of six, or the last, shorter row would read
        // past the end of the inputs.
        for (size_t i = first; i < inputs.size() && i < first + 6; ++i) slots.push_back(showing(inputs[i]));
        rows.push_back(new Row(Layout::WithProportion<1>{}, filler(), slots));
    }
    return new Column(rows);
}

Widget* EngineeringTablePanel::build(EngineeringTableController& controller) {
    using namespace engineering_table_panel;
    EngineeringTableController* c = &controller;
    Material& icon = MachinePanelParts::blockIcon("main:engineeringTable");
    auto* title = new Row(new IconText(icon, "Engineering table", white), Layout::WithProportion<1>{}, filler(),
                          new Switch(controller.switchedOn, [c](bool on) { c->setSwitch(on); }));
    auto* tabs = new TabList(
        "/eng-table/tab-list", new Page(icon, "Table", makeTable(controller)),
        new Page(Material::recipeBookIcon, "Recipes", makeRecipeBook(controller)),
        new Page(Material::dataInputs, "Data inputs",
                 new DataInputTable(controller.inputRules, &controller.dataComponent,
                                    DataInputTable::optionsOf(controller.dataComponent))),
        new Page(Material::dataOutputs, "Data outputs", makeDataOutputsTab(controller)),
        MachinePanelParts::configPage(controller.getPlayer(), "main:engineeringTable", "/eng-table/config", icon,
                                      controller),
        MachinePanelParts::helpPage("articles/engineering-table", "/eng-table/help"));
    // The counter is only a signal, so the lambda ignores its value and reads the stacks from the
    // controller when it runs. Changing the stacks without changing the counter gives the builder
    // nothing to notice.
    auto* selected = new Builder<int>(controller.recipeUpdateCounter, [c](int) -> Widget* {
        // An empty output stands for no selected recipe, and leaving here avoids drawing an arrow
        // between empty slots.
        if (c->outputStack.isEmpty()) return new Label("None", Color::faded);
        return new Row(makeInputRows(c->inputStacks), new Center(new IconLabel(Material::rightArrow)),
                       new Center(showing(c->outputStack)));
    });
    return new Column(title, new Panel(glm::ivec2(0, 2), glm::vec4(0.0f)), Layout::WithProportion<1>{}, tabs,
                      new HorizontalSeparator(), new Label("Selected recipe:", white), selected);
}

Widget* EngineeringTablePanel::makeTable(EngineeringTableController& controller) {
    using namespace engineering_table_panel;
    // Both groups are cut into three columns of six that start at 0, 6 and 12, so slots 0 to 17
    // appear once in each group.
    auto* slots = new Row(slotColumn(controller, "machine.input", 0), slotColumn(controller, "machine.input", 6),
                          slotColumn(controller, "machine.input", 12),
                          new Center(new ProgressIndicator<int>(controller.progress,
                                                                EngineeringTableController::progressMaximum)),
                          slotColumn(controller, "machine.output", 0), slotColumn(controller, "machine.output", 6),
                          slotColumn(controller, "machine.output", 12));
    // The coloured code at the front of the tooltip ties it to the recharge highlight colour used
    // for battery slots on other machines.
    auto* recharge = (new ItemSlot(&controller, "machine.recharge", 0))
                         ->withEmptyToolTip(TextLayout::colorstr(Color::rechargeHighlight) +
                                            "Recharge machine from battery");
    // 100 J a pixel: a gauge 10 pixels high.
    auto* power = new Row(new Center(recharge), new Panel(glm::ivec2(2, 0), glm::vec4(0.0f)),
                          new Center(new IconLabel(Material::rightArrow)), new Panel(glm::ivec2(2, 0), glm::vec4(0.0f)),
                          new Center(new BatteryView(controller.storedEnergy,
                                                     EngineeringTableController::energyCapacity, 100, 6)));
    return new Column(Layout::WithProportion<1>{}, new Center(slots), new HorizontalSeparator(), new Center(power));
}

// Lists only recipes of the EngineeringTable level that match the query. Each row shows the
// inputs, an arrow, the output and a button that makes the recipe the selected one.
Widget* EngineeringTablePanel::makeRecipeBook(EngineeringTableController& controller) {
    using namespace engineering_table_panel;
    EngineeringTableController* c = &controller;
    return new Explorer<ItemRecipe*>(
        "/eng-table/recipe-explorer",
        [](const std::string& query) { return itemRecipeRegistry.search(ItemRecipe::Level::EngineeringTable, query); },
        [c](ItemRecipe* const& recipe) -> Widget* {
            // The button captures the id and not the recipe pointer, so a click doesn't depend on
            // the recipe object still being there.
            uint32_t id = recipe->identity.id;
            return new Row(Layout::WithProportion<1>{}, filler(), makeInputRows(recipe->identity.inputs),
                           new Center(new IconLabel(Material::rightArrow)), new Center(showing(recipe->identity.output)),
                           new Center(new Button("SET", [c, id] { c->selectRecipe(id); })));
        });
}

// Built anew with the recipe counter because the captions show the selected recipe's inputs, which
// would otherwise stay those of the earlier recipe.
Widget* EngineeringTablePanel::makeDataOutputsTab(EngineeringTableController& controller) {
    using namespace engineering_table_panel;
    EngineeringTableController* c = &controller;
    return new Builder<int>(controller.recipeUpdateCounter, [c](int) -> Widget* {
        std::vector<Widget*> entries;
        // The callback passes only the trigger and no channel, so the controller has to look up
        // the channel that now applies.
        entries.push_back(new DataOutputTable::Entry(new Label("Not enough power:", white), c->triggerChannels[0],
                                                     [c] { c->onTriggerUpdated(MEngineeringTable::Trigger::NotEnoughPower); }));
        // Makes one row for each channel, not for each input. With three inputs, rows 0 to 2 show
        // their stacks and later rows show an empty slot.
        for (uint32_t index = 0; index < c->inputItemChannels.size(); ++index) {
            // The channels can outnumber the inputs, so this test keeps the index inside
            // inputStacks.
            ItemStack input = index < c->inputStacks.size() ? c->inputStacks[index] : ItemStack();
            auto* caption = new Row(new Center(new Label("Not enough", white)), new Center(showing(input)),
                                    new Center(new Label(":", white)));
            // The index is captured by value; a reference to the loop variable would be dangling
            // by the time the callback runs.
            entries.push_back(new DataOutputTable::Entry(caption, c->inputItemChannels[index],
                                                         [c, index] { c->onInputItemChannelUpdated(index); }));
        }
        return new DataOutputTable(entries);
    });
}
