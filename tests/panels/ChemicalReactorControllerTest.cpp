// The chemical reactor's panel opened by a right click on a reactor with
// its casing in single player, and over a real socket to a server: the
// pushes follow the reactor, the condition commands take only indices 0
// to 3, comparators 0 to 5 and values 0 to 9216 (a refused one changes
// nothing), and a command after the reactor was broken reaches nothing.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "controllers/ControllerChannel.h"
#include "entities/Player.h"
#include "gui/Color.h"
#include "machines/MChemicalReactor.h"
#include "panels/ChemicalReactorController.h"
#include "support/PanelWorld.h"
#include "support/SocketLink.h"

namespace chemical_reactor_controller_test {

using Comparator = MChemicalReactor::Comparator;
using Condition = MChemicalReactor::Condition;
using Position = Machine::Position;

const Position at{0, 0, 4};

struct Opened {
    testutil::PanelWorld scene;
    std::shared_ptr<MChemicalReactor> reactor = scene.placeStructure<MChemicalReactor>(at, "main:chemicalReactor");
    ChemicalReactorController* panel = scene.rightClick<ChemicalReactorController>(at);
};

TEST(ChemicalReactorControllerTest, ConditionCommandsTakeOnlyWhatAConditionCanHold) {
    Opened o;
    ASSERT_NE(o.reactor, nullptr);
    ASSERT_NE(o.panel, nullptr);
    ChemicalReactorController& p = *o.panel;
    const ItemStack coal("main:coal", 1);
    const struct {
        const char* name;
        std::function<void()> call;
        bool accepted;
    } cases[] = {
        {"item of condition 3", [&] { p.setConditionItem(3, coal); }, true},
        {"item of condition 4", [&] { p.setConditionItem(4, coal); }, false},
        {"comparator 5", [&] { p.setConditionComparator(3, Comparator::GreaterOrEqual); }, true},
        {"comparator 6", [&] { p.setConditionComparator(3, static_cast<Comparator>(6)); }, false},
        {"comparator of condition 4", [&] { p.setConditionComparator(4, Comparator::Less); }, false},
        {"value 9216", [&] { p.setConditionValue(3, 9216); }, true},
        {"value 9217", [&] { p.setConditionValue(3, 9217); }, false},
        {"value -1", [&] { p.setConditionValue(3, -1); }, false},
        {"value 0", [&] { p.setConditionValue(3, 0); }, true},
        {"value of condition 255", [&] { p.setConditionValue(255, 5); }, false},
    };
    for (const auto& c : cases) {
        auto before = o.reactor->conditions;
        c.call();
        EXPECT_EQ(o.reactor->conditions != before, c.accepted) << c.name;
    }
    EXPECT_EQ(o.reactor->conditions[3], (Condition{coal, Comparator::GreaterOrEqual, 0}));

    // An empty item clears the whole condition.
    p.setConditionValue(3, 12);
    p.setConditionItem(3, ItemStack());
    EXPECT_EQ(o.reactor->conditions[3], Condition());
}

// The thermometer multiplies the temperature by its height: a pushed
// temperature is taken into its scale, 0 to the burn-out temperature.
TEST(ChemicalReactorControllerTest, APushedTemperatureIsTakenIntoTheThermometersScale) {
    Opened o;
    ChemicalReactorController& p = *o.panel;
    const int top = ChemicalReactorController::maxTemperature;
    const struct {
        int32_t pushed, shown;
    } cases[] = {
        {top, top}, {top + 1, top}, {std::numeric_limits<int32_t>::max(), top}, {0, 0}, {-1, 0},
        {std::numeric_limits<int32_t>::min(), 0},
    };
    for (const auto& c : cases) {
        p.showState(c.pushed, false);
        EXPECT_EQ(p.temperature, c.shown) << c.pushed;
    }
}

TEST(ChemicalReactorControllerTest, PushesFollowTheReactorAndABrokenReactorTakesNoCommand) {
    Opened o;
    ChemicalReactorController& p = *o.panel;
    // At 300 K, off and without conditions the mirrors already hold the state.
    o.scene.step();
    EXPECT_FALSE(p.switchedOn);
    p.setSwitch(true);
    o.reactor->heatUp(200);
    o.reactor->conditions[1].stack = ItemStack("main:coal", 1);
    o.scene.step();
    EXPECT_TRUE(p.switchedOn);
    EXPECT_EQ(p.temperature, 500);
    EXPECT_EQ(p.conditions, o.reactor->conditions);
    // A reactor component lights up in the player's slots, not in the chamber.
    ItemStack battery("main:battery", 1);
    ASSERT_FALSE(battery.isEmpty());
    EXPECT_EQ(p.getSlotHighlight("player.inventory", 0, battery), Color::reactorHighlight);
    EXPECT_EQ(p.getSlotHighlight("machine.chamber", 0, battery), glm::vec4(0.0f));

    o.scene.world->put(at, "main:air");
    ASSERT_TRUE(o.reactor->isDetached());
    p.setSwitch(false);
    p.setConditionValue(1, 7);
    p.dataComponent.addRule({DataLink::Channel::Channel0, true, "TurnOff"});
    EXPECT_TRUE(o.reactor->isSwitchedOn());
    EXPECT_EQ(o.reactor->conditions[1].value, 0);
    EXPECT_TRUE(o.reactor->getComponent<DataCableComponent>().getInputRules().empty());
    o.scene.step();
    EXPECT_EQ(o.scene.panel<ChemicalReactorController>(), nullptr);
}

TEST(ChemicalReactorControllerTest, TheSameEditOverARealServerLink) {
    testutil::SocketLink link;
    auto reactor = std::make_shared<MChemicalReactor>(link.server.world, Position{0, 0, 0});
    link.host->connectController<InventoryController>("main:ChemicalReactorController", reactor);
    ASSERT_TRUE(link.pumpUntil([&] { return link.shownPanel() != nullptr; }));
    auto& client = dynamic_cast<ChemicalReactorController&>(*link.shownPanel());
    ASSERT_TRUE(link.step());
    EXPECT_EQ(client.setSwitch.getIndex(), 19);

    // The switch, as its widget flips the mirror and sends the new state.
    client.switchedOn = true;
    auto flipped = client.setSwitch(client.switchedOn);
    ASSERT_TRUE(link.pumpUntil([&] { return flipped->isResolved(); }));
    EXPECT_TRUE(reactor->isSwitchedOn());
    // A condition's comparator, then a value past the range.
    client.conditions[2].comparator = Comparator::Equal;
    auto compared = client.setConditionComparator(2, client.conditions[2].comparator);
    auto tooMuch = client.setConditionValue(2, 9217);
    ASSERT_TRUE(link.pumpUntil([&] { return compared->isResolved() && tooMuch->isResolved(); }));
    EXPECT_EQ(reactor->conditions[2].comparator, Comparator::Equal);
    EXPECT_EQ(reactor->conditions[2].value, 0);
    ASSERT_TRUE(link.step());
    EXPECT_EQ(client.conditions, reactor->conditions);
    EXPECT_TRUE(client.switchedOn);
    EXPECT_TRUE(link.client->getFatalError().empty()) << link.client->getFatalError();
}

} // namespace chemical_reactor_controller_test
