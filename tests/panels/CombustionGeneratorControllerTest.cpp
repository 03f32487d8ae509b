// The combustion generator's panel: over a server connection the switch,
// petrol and energy are pushed together when one changes, and the switch
// runs on the host only; the slots' highlights; and, in a single-player
// world where the panel is opened by a right click, a panel whose
// generator was broken or replaced lets no operation reach it and closes,
// as it does when the player walks out of reach.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/Color.h"
#include "machines/MCombustionGenerator.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "panels/CombustionGeneratorController.h"
#include "support/ControllerLink.h"
#include "support/MachinePanelWorld.h"
#include "support/PlayerFixtures.h"

namespace combustion_generator_controller_test {

using Bytes = std::vector<uint8_t>;

struct GeneratorScene {
    testutil::ControllerLink link{true};
    std::shared_ptr<MCombustionGenerator> machine =
        std::make_shared<MCombustionGenerator>(link.hostWorld(), Machine::Position{0, 0, 0});

    GeneratorScene() {
        link.host->connectController<InventoryController>("main:CombustionGeneratorController", machine);
        link.pump();
        link.takeHostSent();
    }
    CombustionGeneratorController& host() {
        return dynamic_cast<CombustionGeneratorController&>(*link.hostPanel());
    }
    CombustionGeneratorController& client() {
        return dynamic_cast<CombustionGeneratorController&>(*link.shownPanel());
    }
};

TEST(CombustionGeneratorControllerTest, OneChangeOfAnyValuePushesAllThree) {
    GeneratorScene scene;
    const uint8_t push = scene.client().showState.getIndex();
    EXPECT_EQ(push, 11);
    EXPECT_EQ(scene.client().setSwitch.getIndex(), 12);
    const struct {
        const char* name;
        std::function<void(MCombustionGenerator&)> change;
        std::vector<Bytes> pushed;
    } cases[] = {
        {"off, empty and flat, as the panel starts", [](MCombustionGenerator&) {}, {}},
        {"switched on", [](MCombustionGenerator& m) { m.setSwitch(true); }, {{1, 0, 0, 0, 0, 0, 0, 0, 0}}},
        {"petrol in", [](MCombustionGenerator& m) { m.getComponent<FluidComponent>().addFluid("main:petrol", 20000); },
         {{1, 0x20, 0x4E, 0, 0, 0, 0, 0, 0}}},
        {"energy in", [](MCombustionGenerator& m) { m.getComponent<ElectricComponent>().addEnergy(1000); },
         {{1, 0x20, 0x4E, 0, 0, 0xE8, 0x03, 0, 0}}},
        {"nothing changed", [](MCombustionGenerator&) {}, {}},
    };
    for (const auto& c : cases) {
        c.change(*scene.machine);
        scene.link.step();
        EXPECT_EQ(scene.link.takeHostCalls(push), c.pushed) << c.name;
    }
    EXPECT_TRUE(scene.client().isSwitchedOn());
    EXPECT_EQ(scene.client().getPetrolLevel(), 20000);
    EXPECT_EQ(scene.client().getStoredEnergy(), 1000);
}

TEST(CombustionGeneratorControllerTest, TheSwitchRunsOnTheHostOnly) {
    GeneratorScene scene;
    scene.client().setSwitch(true);
    scene.link.pump();
    EXPECT_TRUE(scene.machine->isSwitchedOn());
    // Any byte but 0 is true; a longer payload is refused whole.
    for (const auto& [bytes, on] : std::vector<std::pair<Bytes, bool>>{{{0}, false}, {{7}, true}, {{0, 0}, true}}) {
        scene.link.toServer.clear();
        scene.client().dispatch(9, scene.client().setSwitch.getIndex(), bytes.data(), bytes.size());
        scene.host().dispatch(9, scene.host().setSwitch.getIndex(), bytes.data(), bytes.size());
        EXPECT_EQ(scene.machine->isSwitchedOn(), on) << bytes.size() << " bytes, first " << int(bytes[0]);
    }
    // A client cannot make the host take a pushed state.
    const Bytes state{1, 1, 0, 0, 0, 1, 0, 0, 0};
    scene.host().dispatch(10, scene.host().showState.getIndex(), state.data(), state.size());
    EXPECT_EQ(scene.host().getPetrolLevel(), 0);
}

class CombustionGeneratorPanelWorld : public ::testing::Test, protected testutil::MachinePanelWorld {};

// After the generator is broken or replaced, the switch a widget sends
// before the next step reaches no machine, and the step closes the panel;
// walking more than 2 blocks away closes it too.
TEST_F(CombustionGeneratorPanelWorld, APanelClosesWhenItsGeneratorGoesOrThePlayerLeaves) {
    const Position at{2, 0, 0};
    const struct {
        const char* name;
        std::function<void(testutil::NetWorld&, Player&)> event;
        bool gone, closes;
    } cases[] = {
        {"broken", [&](testutil::NetWorld& w, Player&) { w.put(at, "main:air"); }, true, true},
        {"replaced", [&](testutil::NetWorld& w, Player&) { w.put(at, "main:accumulator"); }, true, true},
        {"walked 2.1 blocks away", [](testutil::NetWorld&, Player& p) { p.setPosition({fixed(2.1f), fixed(0), fixed(0)}); },
         false, true},
        {"moved 1.9 blocks", [](testutil::NetWorld&, Player& p) { p.setPosition({fixed(0), fixed(1.9f), fixed(0)}); },
         false, false},
    };
    for (const auto& c : cases) {
        player->setPosition({fixed(0), fixed(0), fixed(0)});
        auto* panel = openAt<CombustionGeneratorController>(at, "main:combustionGenerator");
        ASSERT_NE(panel, nullptr) << c.name;
        auto generator = world->machineAt<MCombustionGenerator>(at);
        stepPanel();
        c.event(*world, *player);
        panel->setSwitch(true);
        EXPECT_EQ(generator->isSwitchedOn(), !c.gone) << c.name;
        stepPanel();
        EXPECT_EQ(player->getControllerChannel(0)->getController() == nullptr, c.closes) << c.name;
        EXPECT_EQ(world->machineAt<MCombustionGenerator>(at) == generator, !c.gone) << c.name;
        player->detachAllControllers();
        world->put(at, "main:air");
    }
}

TEST_F(CombustionGeneratorPanelWorld, SlotHighlights) {
    auto* panel = openAt<CombustionGeneratorController>({2, 0, 0}, "main:combustionGenerator");
    ASSERT_NE(panel, nullptr);
    const ItemStack battery = testutil::batteryWith(10), apples("main:apple", 3);
    const ItemStack petrol = testutil::capsuleWith("main:petrol", 5000), water = testutil::capsuleWith("main:water", 5000);
    ASSERT_EQ(testutil::fluidIn(petrol), 5000);
    const glm::vec4 none(0.0f), yellow(1, 1, 0, 1), recharge = Color::rechargeHighlight;
    const struct {
        const char* name;
        const char* group;
        ItemStack stack, cursor;
        glm::vec4 highlight;
    } cases[] = {
        {"petrol on the cursor over the supply", "machine.supply", apples, petrol, yellow},
        {"water on the cursor over the supply", "machine.supply", {}, water, none},
        {"a battery on the cursor over the supply", "machine.supply", {}, battery, none},
        {"a battery on the cursor over the drain", "machine.drain", petrol, battery, recharge},
        {"petrol on the cursor over the drain", "machine.drain", {}, petrol, none},
        {"a battery in the inventory", "player.inventory", battery, {}, recharge},
        {"petrol in the inventory", "player.inventory", petrol, battery, yellow},
        {"water in the inventory", "player.inventory", water, {}, none},
        {"an empty inventory slot", "player.inventory", {}, battery, none},
        {"apples in the inventory", "player.inventory", apples, petrol, none},
    };
    for (const auto& c : cases) {
        player->getCursorStack() = c.cursor;
        ItemStack stack = c.stack;
        EXPECT_EQ(panel->getSlotHighlight(c.group, 0, stack), c.highlight) << c.name;
    }
    player->getCursorStack() = ItemStack();
}

// A configuration saved on a memory chip is not loaded into a generator
// broken since: the panel's built-in operations reach no machine that is gone.
TEST_F(CombustionGeneratorPanelWorld, NoConfigurationReachesABrokenGenerator) {
    const Position at{2, 0, 0};
    auto* panel = openAt<CombustionGeneratorController>(at, "main:combustionGenerator");
    ASSERT_NE(panel, nullptr);
    auto generator = world->machineAt<MCombustionGenerator>(at);
    generator->setSwitch(true);
    player->getCursorStack() = ItemStack("main:memoryChip", 1);
    (*panel->saveConfigOp)(RGBABytes{});
    generator->setSwitch(false);
    ASSERT_TRUE((*panel->loadConfigOp)()->get()) << "the chip holds the generator's settings";
    EXPECT_TRUE(generator->isSwitchedOn());
    generator->setSwitch(false);
    world->put(at, "main:air");
    EXPECT_FALSE((*panel->loadConfigOp)()->get());
    EXPECT_FALSE(generator->isSwitchedOn());
    player->getCursorStack() = ItemStack();
}

} // namespace combustion_generator_controller_test
