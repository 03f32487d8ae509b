// The chemical reactor's panel opened by a right click on a reactor with its
// casing in a small single-player world: the tree it builds (36 chamber
// slots in column order, the switch, the thermometer, the data input table
// and four condition rows, each bound to the controller's mirrors), the
// switch's edit through the controller reaching the reactor; and the same
// panel in a real window, switched on by an X pointer click.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "entities/Player.h"
#include "gui/Center.h"
#include "gui/ControllerViews.h"
#include "gui/Page.h"
#include "gui/TabList.h"
#include "gui/panels/ChemicalReactorPanel.h"
#include "gui/widgets/DataInputTable.h"
#include "gui/widgets/EnumSelector.h"
#include "gui/widgets/ItemFilterDropdown.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/SpinBox.h"
#include "gui/widgets/Switch.h"
#include "gui/widgets/Thermometer.h"
#include "machines/MChemicalReactor.h"
#include "panels/ChemicalReactorController.h"
#include "render/Material.h"
#include "support/client/MachinePanelTest.h"
#include "support/client/WidgetTree.h"
#include "support/client/WidgetWindowTest.h"

namespace chemical_reactor_panel_test {

using Comparator = MChemicalReactor::Comparator;
using testutil::widgetsOf;

const Machine::Position at{0, 0, 4};

using ChemicalReactorPanelTest = testutil::PanelWorldTest;

TEST_F(ChemicalReactorPanelTest, ARightClickOpensThePanelBoundToTheReactorsMirrors) {
    auto reactor = scene.placeStructure<MChemicalReactor>(at, "main:chemicalReactor");
    auto* panel = scene.rightClick<ChemicalReactorController>(at);
    ASSERT_NE(panel, nullptr);
    scene.step();
    std::unique_ptr<Widget> root(ControllerViews::build(*panel));

    std::vector<std::string> titles;
    for (TabList* tabs : widgetsOf<TabList>(*root))
        for (Page* page : tabs->getPages()) titles.push_back(page->title);
    for (const char* title : {"Reactor chamber", "Recipes", "Data inputs", "Data outputs"})
        EXPECT_NE(std::find(titles.begin(), titles.end(), title), titles.end()) << title;
    std::vector<int> chamber;
    for (ItemSlot* slot : widgetsOf<ItemSlot>(*root))
        if (slot->getGroup() == "machine.chamber") chamber.push_back(slot->getSlot());
    ASSERT_EQ(chamber.size(), 36u);
    for (int i = 0; i < 36; ++i) EXPECT_EQ(chamber[static_cast<size_t>(i)], i) << "column by column";
    auto switches = widgetsOf<Switch>(*root);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0]->getTarget(), &panel->switchedOn);
    auto thermometers = widgetsOf<Thermometer>(*root);
    ASSERT_EQ(thermometers.size(), 1u);
    EXPECT_EQ(thermometers[0]->getTemperature(), &panel->temperature);
    EXPECT_EQ(thermometers[0]->getMaximum(), 10000);
    auto tables = widgetsOf<DataInputTable>(*root);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(&tables[0]->getRules(), &panel->inputRules);
    auto items = widgetsOf<ItemFilterDropdown>(*root);
    auto comparators = widgetsOf<EnumSelector<Comparator>>(*root);
    auto values = widgetsOf<SpinBox<int>>(*root);
    ASSERT_EQ(items.size(), 4u);
    ASSERT_EQ(comparators.size(), 4u);
    ASSERT_EQ(values.size(), 4u);
    for (size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(items[c]->getTarget(), &panel->conditions[c].stack) << c;
        EXPECT_EQ(comparators[c]->getTarget(), &panel->conditions[c].comparator) << c;
        EXPECT_EQ(comparators[c]->getOptions().size(), 5u) << c;
        EXPECT_FALSE(comparators[c]->isEnabled()) << "condition " << c << " has no item";
        EXPECT_EQ(values[c]->getTarget(), &panel->conditions[c].value) << c;
        EXPECT_EQ(values[c]->getMaximum(), 9216) << c;
        EXPECT_FALSE(values[c]->isEnabled()) << "condition " << c << " compares nothing";
    }

    // The switch flips its mirror, then sends the new state.
    panel->switchedOn = true;
    panel->setSwitch(panel->switchedOn);
    EXPECT_TRUE(reactor->isSwitchedOn());
    // A condition given an item enables its comparator.
    panel->conditions[1].stack = ItemStack("main:coal", 1);
    panel->setConditionItem(1, panel->conditions[1].stack);
    EXPECT_EQ(reactor->conditions[1].stack, ItemStack("main:coal", 1));
    EXPECT_TRUE(comparators[1]->isEnabled());
}

const std::vector<Material*> panelIcons = {
    &Material::recipeBookIcon, &Material::dataInputs, &Material::dataOutputs, &Material::redChannel,
    &Material::greenChannel,   &Material::blueChannel, &Material::magentaChannel, &Material::dropdown,
    &Material::add,            &Material::sub,         &Material::create,        &Material::none,
    &Material::switchUI,
};

class ChemicalReactorPanelWindowTest : public testutil::WidgetWindowTest {
protected:
    // Outlives the window's tree, which goes in TearDown.
    testutil::PanelWorld scene;
};

TEST_F(ChemicalReactorPanelWindowTest, AClickOnTheSwitchSwitchesTheReactorOn) {
    auto reactor = scene.placeStructure<MChemicalReactor>(at, "main:chemicalReactor");
    auto* panel = scene.rightClick<ChemicalReactorController>(at);
    ASSERT_NE(panel, nullptr);
    loadMaterials(panelIcons);
    // The machine's side of the panel: the whole screen is wider than the window.
    show(new Center(ChemicalReactorPanel::getRightPanel(*panel)));
    afterPass = [&] { scene.step(); };
    std::optional<glm::ivec2> place;
    ASSERT_TRUE(passUntil([&] { return (place = placeOf(layout(), Material::switchUI)).has_value(); }))
        << "no switch drawn";
    ASSERT_TRUE(clickAt(*place, [&] { return reactor->isSwitchedOn(); })) << "the reactor was not switched on";
    EXPECT_TRUE(panel->switchedOn);
    afterPass = nullptr;
}

} // namespace chemical_reactor_panel_test
