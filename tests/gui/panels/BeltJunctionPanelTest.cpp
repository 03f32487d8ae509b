// The belt junction's panel opened by a right click in a small single-player
// world: the tree it builds (the player's slots beside the junction's tabs,
// the add button, and per rule its channel picker, interval, item filter,
// output toggles and row buttons, each bound to the rule's copy), an edit
// through the controller's operation as a toggle makes it, reaching the
// junction; and the same panel in a real window, edited by X pointer clicks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "entities/Player.h"
#include "gui/Center.h"
#include "gui/ControllerViews.h"
#include "gui/MenuButton.h"
#include "gui/Page.h"
#include "gui/TabList.h"
#include "gui/panels/BeltJunctionPanel.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/IconToggle.h"
#include "gui/widgets/ItemFilterDropdown.h"
#include "gui/widgets/ItemSlot.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/SpinBox.h"
#include "machines/MBeltJunction.h"
#include "platform/SdlKeycodes.h"
#include "panels/BeltJunctionController.h"
#include "render/Material.h"
#include "support/client/MachinePanelTest.h"
#include "support/client/WidgetTree.h"
#include "support/client/WidgetWindowTest.h"

namespace belt_junction_panel_test {

using Output = MBeltJunction::OutputBelt;
using ChannelChoice = std::optional<DataLink::Channel>;
using testutil::widgetsOf;

const Machine::Position at{3, -2, 1};

Button* buttonWithTip(Widget& root, const std::string& tip) {
    for (Button* button : widgetsOf<Button>(root))
        if (button->getToolTip() == tip) return button;
    return nullptr;
}

bool hasLabel(Widget& root, const std::string& text) {
    for (Label* label : widgetsOf<Label>(root))
        if (label->getText() == text) return true;
    return false;
}

using BeltJunctionPanelTest = testutil::PanelWorldTest;

TEST_F(BeltJunctionPanelTest, ARightClickOpensThePanelWhoseRowsEditTheirRule) {
    auto junction = scene.place<MBeltJunction>(at, "main:beltJunction");
    auto* panel = scene.rightClick<BeltJunctionController>(at);
    ASSERT_NE(panel, nullptr);
    scene.step();
    std::unique_ptr<Widget> root(ControllerViews::build(*panel));

    EXPECT_TRUE(hasLabel(*root, "Belt Junction"));
    std::vector<std::string> titles;
    for (TabList* tabs : widgetsOf<TabList>(*root))
        for (Page* page : tabs->getPages()) titles.push_back(page->title);
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Filters"), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Stats"), titles.end());
    // The junction has no stores: only the player's slots.
    for (ItemSlot* slot : widgetsOf<ItemSlot>(*root)) EXPECT_EQ(slot->getGroup().rfind("player.", 0), 0u) << slot->getGroup();
    Button* add = buttonWithTip(*root, "Add filter rule");
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(hasLabel(*root, "0/32"));
    EXPECT_TRUE(hasLabel(*root, "Total items processed: 0"));
    EXPECT_TRUE(widgetsOf<SpinBox<unsigned int>>(*root).empty()) << "no rule, no row";

    // The add button's command; the push rebuilds the list with the new row.
    panel->addRule(0);
    scene.step();
    ASSERT_EQ(panel->rules.size(), 1u);
    MBeltJunction::Rule& rule = panel->rules[0];
    EXPECT_TRUE(hasLabel(*root, "1/32"));
    auto spins = widgetsOf<SpinBox<unsigned int>>(*root);
    ASSERT_EQ(spins.size(), 1u);
    EXPECT_EQ(spins[0]->getTarget(), &rule.interval);
    EXPECT_EQ(spins[0]->getMinimum(), 1u);
    EXPECT_EQ(spins[0]->getMaximum(), 8u);
    auto filters = widgetsOf<ItemFilterDropdown>(*root);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0]->getTarget(), &rule.refStack);
    auto channels = widgetsOf<IconToggle<ChannelChoice>>(*root);
    ASSERT_EQ(channels.size(), 5u) << "none and the four channels";
    for (auto* toggle : channels) EXPECT_EQ(toggle->getTarget(), &rule.controlChannel);
    auto outputs = widgetsOf<IconToggle<Output>>(*root);
    ASSERT_EQ(outputs.size(), 3u);
    std::vector<Output> values;
    for (auto* toggle : outputs) {
        EXPECT_EQ(toggle->getTarget(), &rule.outputBelt);
        values.push_back(toggle->getValue());
    }
    EXPECT_EQ(values, (std::vector<Output>{Output::Negative, Output::Positive, Output::Default}));
    for (const char* tip : {"Move up", "Move down"}) {
        ASSERT_NE(buttonWithTip(*root, tip), nullptr) << tip;
        EXPECT_FALSE(buttonWithTip(*root, tip)->isEnabled()) << tip << " with a single rule";
    }
    ASSERT_NE(buttonWithTip(*root, "Delete rule"), nullptr);

    // A toggle writes the copy, then sends it.
    rule.outputBelt = Output::Positive;
    panel->setRuleOutputBelt(0, rule.outputBelt);
    EXPECT_EQ(junction->getRules()[0].outputBelt, Output::Positive);
    root.reset();
}

// A number typed into a rule's field while a push of the rules arrives
// before the next frame: the row's entry is the one the push updated, and
// the typed number reaches the junction.
TEST_F(BeltJunctionPanelTest, ANumberTypedAfterARulePushReachesTheRule) {
    auto junction = scene.place<MBeltJunction>(at, "main:beltJunction");
    auto* panel = scene.rightClick<BeltJunctionController>(at);
    ASSERT_NE(panel, nullptr);
    panel->addRule(0);
    scene.step();
    std::unique_ptr<Widget> root(ControllerViews::build(*panel));
    drawRoot(*root, {480, 300});
    auto spins = widgetsOf<SpinBox<unsigned int>>(*root);
    ASSERT_EQ(spins.size(), 1u);
    auto values = widgetsOf<MenuButton>(*spins[0]);
    ASSERT_EQ(values.size(), 1u);
    clickAt(*root, values[0]->absPos + values[0]->getCurrentSize() / 2);
    drawRoot(*root, {480, 300});
    ASSERT_TRUE(spins[0]->isEditing());

    // The host's push of the same rule list with another output.
    MBeltJunction::Rule pushed = panel->rules[0];
    pushed.outputBelt = Output::Positive;
    panel->showState(panel->getRuleCounter() + 1, {pushed}, panel->getStatsCounter(), panel->stats);
    ASSERT_EQ(spins[0]->getTarget(), &panel->rules[0].interval) << "the row holds an entry the push let go";
    EXPECT_EQ(panel->rules[0].outputBelt, Output::Positive);

    ASSERT_NE(Widget::focused, nullptr);
    Widget::focused->onTextInput("7");
    Widget::focused->onKeyDown(KeyReturn);
    EXPECT_EQ(panel->rules[0].interval, 7u);
    EXPECT_EQ(junction->getRules()[0].interval, 7u);
    root.reset();
}

const std::vector<Material*> panelIcons = {
    &Material::create,        &Material::moveUp,        &Material::moveDown,     &Material::trash,
    &Material::outputBeltNeg, &Material::outputBeltPos, &Material::outputBeltDefault, &Material::none,
    &Material::redChannel,    &Material::greenChannel,  &Material::blueChannel,  &Material::magentaChannel,
    &Material::filterIcon,    &Material::statsIcon,     &Material::dropdown,     &Material::add,
    &Material::sub,
};

class BeltJunctionPanelWindowTest : public testutil::WidgetWindowTest {
protected:
    // Outlives the window's tree, which goes in TearDown.
    testutil::PanelWorld scene;
};

TEST_F(BeltJunctionPanelWindowTest, ClicksAddARuleAndSendItLeft) {
    auto junction = scene.place<MBeltJunction>(at, "main:beltJunction");
    auto* panel = scene.rightClick<BeltJunctionController>(at);
    ASSERT_NE(panel, nullptr);
    loadMaterials(panelIcons);
    // The machine's side of the panel: the whole screen is wider than the window.
    show(new Center(BeltJunctionPanel::getRightPanel(*panel)));
    afterPass = [&] { scene.step(); };
    ASSERT_TRUE(passUntil([] { return true; }));

    auto click = [&](const Material& icon, const std::function<bool()>& effect) {
        std::optional<glm::ivec2> place = placeOf(layout(), icon);
        return place && clickAt(*place, effect);
    };
    ASSERT_TRUE(click(Material::create, [&] { return panel->rules.size() == 1; })) << "no rule was added";
    EXPECT_EQ(junction->getRules().size(), 1u);
    ASSERT_TRUE(passUntil([&] { return placeOf(layout(), Material::outputBeltNeg).has_value(); })) << "no row shown";
    ASSERT_TRUE(click(Material::outputBeltNeg, [&] { return junction->getRules()[0].outputBelt == Output::Negative; }))
        << "the output did not reach the junction";
    afterPass = nullptr;
}

} // namespace belt_junction_panel_test
