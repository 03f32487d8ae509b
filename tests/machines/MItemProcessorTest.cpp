// The electric furnace and the macerator on a small local world with the
// game's rule tables: items through the input and output slots, energy
// counted in and out, upgrades, the on/off look, data triggers, the state
// entry, configurations and belts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Async.h"
#include "blocks/kinds/MultiBlock.h"
#include "core/Log.h"
#include "items/IEnergyContainingItem.h"
#include "items/IFluidContainingItem.h"
#include "machines/MCombustionGenerator.h"
#include "machines/MElectricFurnace.h"
#include "machines/MMacerator.h"
#include "machines/MachineConfig.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "support/BlockWorld.h"
#include "support/LogCapture.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"

namespace mitemprocessortest {

using testutil::NetWorld;
using Position = Machine::Position;
using Trigger = MItemProcessor::Trigger;
using Channel = DataLink::Channel;

// "3 main:ironIngot" is an item stack, "1 main:ironOre*" a block stack, "" empty.
ItemStack stackOf(const std::string& text) {
    if (text.empty()) return ItemStack();
    size_t space = text.find(' ');
    int count = std::stoi(text.substr(0, space));
    std::string name = text.substr(space + 1);
    if (name.back() == '*') {
        name.pop_back();
        return blockRegistry.getBlockByName(name).toItemStack(count);
    }
    return ItemStack(name, count);
}

std::string text(const ItemStack& stack) {
    return testutil::describeStack(stack);
}

class MItemProcessorTest : public testutil::ContentWorldTest {
protected:
    MItemProcessorTest() : ContentWorldTest({48, 16, 16}) {}

    // The face of the right wall of a structure in orientation o.
    static Side rightFace(int o) {
        glm::ivec3 right = MultiBlock::Structure::getRightVector(o);
        for (Side side : Side::all)
            if (side.out() == Position(right.x, right.y, right.z)) return side;
        return Side::West;
    }
    // The whole structure, in orientation o; with `port`, the casing to the
    // controller's right carries an energy connector on its outer face.
    std::shared_ptr<MItemProcessor> processor(const std::string& block, const Position& at = {0, 0, 0}, int o = 0,
                                              bool port = false) {
        world->putMultiBlock(at, block, o, [&](const MultiBlock::Structure::Element& element) {
            bool right = element.x == 1 && element.y == 0 && element.z == 0;
            return static_cast<uint8_t>(port && right ? MultiBlockComponent::ElectricInput | rightFace(o).asNumber() << 4
                                                      : 0);
        });
        return world->machineAt<MItemProcessor>(at);
    }
    static ElectricComponent& electric(Machine& machine) { return machine.getComponent<ElectricComponent>(); }

};

// Items through the slots step by step, with the energy each step costs:
// the machine starts with more energy than its cap, so it draws nothing
// and every unit it loses is a unit paid for work.
TEST_F(MItemProcessorTest, ProcessesItemsStepByStep) {
    struct Case {
        const char* what;
        const char* block;
        const char* input;
        const char* output; // in the output slot before
        std::vector<std::pair<const char*, int>> upgrades;
        int steps;
        const char* outputAfter;
        const char* inputAfter;
        int progress;
        int energyUsed;
    };
    const char* furnace = "main:electricFurnace";
    const char* macerator = "main:macerator";
    const Case cases[] = {
        {"one step short of an item", furnace, "1 main:ironOre*", "", {}, 299, "empty", "1 block main:ironOre", 299,
         299 * 20},
        {"one item in 300 steps", furnace, "1 main:ironOre*", "", {}, 300, "1 main:ironIngot", "empty", 0, 300 * 20},
        {"three items in 900 steps", furnace, "3 main:ironOre*", "", {}, 900, "3 main:ironIngot", "empty", 0,
         900 * 20},
        {"a macerator's output", macerator, "2 main:ironOre*", "", {}, 300, "2 main:ironDust", "1 block main:ironOre",
         0, 300 * 30},
        {"two speed upgrades: the first item at step 34", furnace, "2 main:ironOre*", "",
         {{"main:speedUpgrade", 2}}, 34, "1 main:ironIngot", "1 block main:ironOre", 6, 34 * 180},
        {"two speed upgrades: the second at step 67", furnace, "2 main:ironOre*", "", {{"main:speedUpgrade", 2}}, 67,
         "2 main:ironIngot", "empty", 0, 67 * 180},
        {"three efficiency upgrades pay 29", macerator, "1 main:ironIngot", "", {{"main:efficiencyUpgrade", 3}}, 10,
         "empty", "1 main:ironIngot", 10, 10 * 29},
        {"one speed and one efficiency upgrade pay 99", furnace, "1 main:ironOre*", "",
         {{"main:speedUpgrade", 1}, {"main:efficiencyUpgrade", 1}}, 10, "empty", "1 block main:ironOre", 50,
         10 * 99},
        {"five planks smelt one at a time", furnace, "5 main:planks*", "", {}, 300, "2 main:charcoal",
         "4 block main:planks", 0, 300 * 20},
        {"an input with no output", furnace, "4 main:stick", "", {}, 50, "empty", "4 main:stick", 0, 0},
        {"an output slot of another item", furnace, "1 main:ironOre*", "3 main:goldIngot", {}, 400,
         "3 main:goldIngot", "1 block main:ironOre", 0, 0},
        {"a full output slot", furnace, "1 main:ironOre*", "256 main:ironIngot", {}, 400, "256 main:ironIngot",
         "1 block main:ironOre", 0, 0},
        {"an output slot with room for one more", furnace, "2 main:ironOre*", "255 main:ironIngot", {}, 700,
         "256 main:ironIngot", "1 block main:ironOre", 0, 300 * 20},
        {"a macerator's output that does not fit whole", macerator, "1 main:ironOre*", "255 main:ironDust", {}, 400,
         "255 main:ironDust", "1 block main:ironOre", 0, 0},
    };
    int x = -12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A cell of its own for each; the machines of earlier rows go on
        // stepping beside it.
        auto machine = processor(c.block, {x, 8, 0});
        x += 4;
        ASSERT_NE(machine, nullptr);
        store(*machine, "input").setStackInSlot(0, stackOf(c.input));
        store(*machine, "output").setStackInSlot(0, stackOf(c.output));
        int slot = 0;
        for (const auto& [name, count] : c.upgrades) store(*machine, "upgrades").setStackInSlot(slot++, ItemStack(name, count));
        const int start = 1000000;
        electric(*machine).addEnergy(start);
        world->steps(c.steps);
        EXPECT_EQ(text(machine->outputSlot()), c.outputAfter);
        EXPECT_EQ(text(machine->inputSlot()), c.inputAfter);
        EXPECT_EQ(machine->getProgress(), c.progress);
        EXPECT_EQ(start - machine->getStoredEnergy(), c.energyUsed);
    }
}

// The upgrades' sums are kept between steps: a change of the upgrade slots
// after the machine has stepped, through a slot, an iterator or the
// machine's state entry read back, sets the pace and the price of the very
// next step.
TEST_F(MItemProcessorTest, UpgradeChangesReachTheNextStep) {
    using Upgrades = std::vector<std::pair<const char*, int>>;
    using Change = std::function<void(MItemProcessor&, const std::vector<uint8_t>& entry)>;
    struct Case {
        const char* what;
        Upgrades saved;  // in the state entry, written before `before` goes in
        Upgrades before; // while the machine steps
        Change change;
        int speed;
        int energy;
    };
    const Change readEntry = [](MItemProcessor& m, const std::vector<uint8_t>& entry) {
        m.deserializeMachineFile(entry.data(), entry.size());
    };
    const Case cases[] = {
        {"a speed upgrade put in its slot", {}, {},
         [](MItemProcessor& m, auto&) { m.upgrades().setStackInSlot(1, ItemStack("main:speedUpgrade", 1)); }, 5, 100},
        {"an efficiency upgrade put beside a speed upgrade", {}, {{"main:speedUpgrade", 1}},
         [](MItemProcessor& m, auto&) { m.upgrades().setStackInSlot(2, ItemStack("main:efficiencyUpgrade", 1)); }, 5,
         99},
        {"the speed upgrades taken out through an iterator", {}, {{"main:speedUpgrade", 2}},
         [](MItemProcessor& m, auto&) { *m.upgrades().at(0) = ItemStack(); }, 1, 20},
        {"one speed upgrade of two taken through an iterator", {}, {{"main:speedUpgrade", 2}},
         [](MItemProcessor& m, auto&) { m.upgrades().at(0)->extractOne(); }, 5, 100},
        {"a state entry with two speed upgrades read", {{"main:speedUpgrade", 2}}, {}, readEntry, 9, 180},
        {"a state entry without upgrades read", {}, {{"main:speedUpgrade", 1}}, readEntry, 1, 20},
    };
    int x = -12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto machine = processor("main:electricFurnace", {x, 8, 0});
        x += 4;
        ASSERT_NE(machine, nullptr);
        store(*machine, "input").setStackInSlot(0, stackOf("64 main:ironOre*"));
        electric(*machine).addEnergy(1000000);
        auto fillUpgrades = [&](const Upgrades& upgrades) {
            for (int slot = 0; slot < 4; ++slot) machine->upgrades().setStackInSlot(slot, ItemStack());
            int slot = 0;
            for (const auto& [name, count] : upgrades)
                machine->upgrades().setStackInSlot(slot++, ItemStack(name, count));
        };
        fillUpgrades(c.saved);
        std::vector<uint8_t> entry;
        machine->serializeMachineFile(entry);
        fillUpgrades(c.before);
        world->steps(2);
        c.change(*machine, entry);
        int progress = machine->getProgress();
        int energy = machine->getStoredEnergy();
        world->steps(1);
        EXPECT_EQ(machine->getProgress() - progress, c.speed);
        EXPECT_EQ(energy - machine->getStoredEnergy(), c.energy);
    }
}

// Replacing the input with another kind starts the item anew; more of the
// same kind keeps the progress; emptying the output lets a blocked machine
// start again from 0.
TEST_F(MItemProcessorTest, ProgressFollowsTheInput) {
    auto machine = processor("main:electricFurnace");
    electric(*machine).addEnergy(1000000);
    ItemStore& input = store(*machine, "input");
    input.setStackInSlot(0, stackOf("1 main:ironOre*"));
    world->steps(100);
    ASSERT_EQ(machine->getProgress(), 100);
    input.setStackInSlot(0, stackOf("5 main:ironOre*"));
    EXPECT_EQ(machine->getProgress(), 100);
    world->steps(10);
    input.setStackInSlot(0, stackOf("1 main:goldOreX*"));
    EXPECT_EQ(machine->getProgress(), 0);
    world->steps(10);
    EXPECT_EQ(machine->getProgress(), 10);

    store(*machine, "output").setStackInSlot(0, stackOf("1 main:stick"));
    world->steps(5);
    EXPECT_EQ(machine->getProgress(), 0);
    store(*machine, "output").setStackInSlot(0, ItemStack());
    world->steps(300);
    EXPECT_EQ(text(machine->outputSlot()), "1 main:goldIngot");
    EXPECT_EQ(machine->getProgress(), 0);
}

// Bit 2 of the meta shows a working step; the orientation bits stay and
// the bits above are cleared.
TEST_F(MItemProcessorTest, MetaShowsWork) {
    auto machine = processor("main:macerator", {0, 0, 0}, 2);
    world->setBlockMeta({0, 0, 0}, 2 | 8, false);
    world->steps(1);
    EXPECT_EQ(world->metaAt({0, 0, 0}), 2);
    store(*machine, "input").setStackInSlot(0, stackOf("1 main:ironIngot"));
    world->steps(1);
    EXPECT_EQ(world->metaAt({0, 0, 0}), 2) << "no energy: paused";
    electric(*machine).addEnergy(100);
    world->steps(1);
    EXPECT_EQ(world->metaAt({0, 0, 0}), 6);
    EXPECT_EQ(machine->getProgress(), 1);
    world->steps(5);
    EXPECT_EQ(world->metaAt({0, 0, 0}), 2) << "out of energy after three steps";
    EXPECT_EQ(machine->getProgress(), 3) << "a paused machine keeps its progress";
}

// Energy comes from the battery slot first and from the structure's
// energy connector; a real generator feeds the connector through a wire,
// and every unit it makes is either stored or paid for work.
TEST_F(MItemProcessorTest, EnergyFromBatteryAndNetwork) {
    auto fromBattery = processor("main:electricFurnace", {-12, 8, 0});
    ItemStack battery("main:battery", 1);
    ASSERT_EQ(battery.trySetOption("energy=5000"), "");
    store(*fromBattery, "recharge").setStackInSlot(0, battery);
    world->steps(1);
    EXPECT_EQ(fromBattery->getStoredEnergy(), 5000);
    auto* cell = store(*fromBattery, "recharge").getStackInSlot(0).getItemAs<IEnergyContainingItem>();
    ASSERT_NE(cell, nullptr);
    ItemStack drained = store(*fromBattery, "recharge").getStackInSlot(0);
    EXPECT_EQ(cell->pullEnergy(drained, 1), 0) << "the battery gave all it held";

    // The furnace at the origin with its energy connector on the casing to
    // its right; a wire from that casing's outer face three cells long; a
    // generator beyond it looking back at the wire.
    auto furnace = processor("main:electricFurnace", {0, 0, 0}, 0, true);
    ASSERT_EQ(furnace->getComponent<MultiBlockComponent>().getCasingConnectors().size(), 1u);
    const Position right = rightFace(0).out();
    auto along = [&](int k) { return Position(right.x * k, right.y * k, right.z * k); };
    for (int k = 2; k <= 4; ++k) world->put(along(k), "main:copperWire");
    world->put(along(5), "main:combustionGenerator", static_cast<uint8_t>(rightFace(0).opposite().asNumber()));
    auto generator = world->machineAt<MCombustionGenerator>(along(5));
    ASSERT_NE(generator, nullptr);
    ItemStack petrol("main:capsuleLargeTin", 1);
    ASSERT_EQ(petrol.trySetOption("fluid=main:petrol"), "");
    ASSERT_EQ(petrol.trySetOption("ml=20000"), "");
    generator->getComponent<ItemStorageComponent>().container.store("supply").setStackInSlot(0, petrol);
    generator->setSwitch(true);
    store(*furnace, "input").setStackInSlot(0, stackOf("2 main:ironOre*"));
    world->steps(450);

    ItemStack left = generator->getComponent<ItemStorageComponent>().container.store("supply").getStackInSlot(0);
    int burnt = 20000 - generator->getPetrolLevel() - left.getItemAs<IFluidContainingItem>()->getFluidAmount(left);
    EXPECT_GT(burnt, 0);
    int made = burnt / 2 * 70;
    int workedSteps = (furnace->outputSlot().getStackSize()) * 300 + furnace->getProgress();
    EXPECT_GT(workedSteps, 300) << "the furnace worked on the network's energy";
    EXPECT_EQ(made, generator->getStoredEnergy() + furnace->getStoredEnergy() + workedSteps * 20);
}

// Trigger 1 lights its channel while the store cannot pay a step; trigger
// 0 while the input is empty; a trigger without a channel lights nothing.
TEST_F(MItemProcessorTest, TriggersLightTheirChannels) {
    auto machine = processor("main:electricFurnace");
    EXPECT_EQ(machine->getActiveChannels(), DataLink::Channels());
    machine->setTriggerToChannel(Trigger::NotEnoughPower, Channel::Channel2);
    DataLink::Channels two;
    two += Channel::Channel2;
    EXPECT_EQ(machine->getActiveChannels(), two);
    machine->setTriggerToChannel(Trigger::InputEmpty, Channel::Channel0);
    DataLink::Channels both = two;
    both += Channel::Channel0;
    EXPECT_EQ(machine->getActiveChannels(), both);
    electric(*machine).addEnergy(20);
    store(*machine, "input").setStackInSlot(0, stackOf("1 main:ironOre*"));
    EXPECT_EQ(machine->getActiveChannels(), DataLink::Channels());
    store(*machine, "upgrades").setStackInSlot(0, ItemStack("main:speedUpgrade", 1));
    EXPECT_EQ(machine->getActiveChannels(), two) << "a faster step costs 100";

    MItemProcessor::ChannelTable copy;
    EXPECT_TRUE(machine->syncChannelTable(copy));
    EXPECT_EQ(copy[0], Channel::Channel0);
    EXPECT_EQ(copy[1], Channel::Channel2);
    EXPECT_FALSE(machine->syncChannelTable(copy));
    machine->setTriggerToChannel(Trigger::InputEmpty, std::nullopt);
    EXPECT_TRUE(machine->syncChannelTable(copy));
    EXPECT_EQ(copy[0], std::nullopt);
}

// A belt's stack goes into the input as far as it fits; a stack the
// machine has no output for stays on the belt.
TEST_F(MItemProcessorTest, BeltsFeedTheInput) {
    auto machine = processor("main:macerator");
    struct Case {
        const char* held;
        const char* entering;
        const char* inputAfter;
        const char* leftOnBelt;
    } cases[] = {
        {"", "3 main:ironIngot", "3 main:ironIngot", "empty"},
        {"255 main:ironIngot", "3 main:ironIngot", "256 main:ironIngot", "2 main:ironIngot"},
        {"", "2 main:stick", "empty", "2 main:stick"},
        {"1 main:goldIngot", "2 main:ironIngot", "1 main:goldIngot", "2 main:ironIngot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entering);
        store(*machine, "input").setStackInSlot(0, stackOf(c.held));
        ItemStack stack = stackOf(c.entering);
        machine->onItemStackEntering(Side::West, stack);
        EXPECT_EQ(text(machine->inputSlot()), c.inputAfter);
        EXPECT_EQ(text(stack), c.leftOnBelt);
    }
}

// The state entry reads back; a progress outside 0 to 299 is refused and
// logged, and the machine starts from its defaults with its stores.
TEST_F(MItemProcessorTest, StateRoundTripAndRefusal) {
    auto machine = processor("main:electricFurnace");
    electric(*machine).addEnergy(1000);
    store(*machine, "input").setStackInSlot(0, stackOf("2 main:ironOre*"));
    machine->setTriggerToChannel(Trigger::InputEmpty, Channel::Channel3);
    world->steps(7);
    std::vector<uint8_t> entry;
    machine->serializeMachineFile(entry);

    auto loaded = std::make_shared<MElectricFurnace>(*world, Position(0, 0, 0));
    loaded->deserializeMachineFile(entry.data(), entry.size());
    EXPECT_EQ(loaded->getProgress(), 7);
    EXPECT_EQ(loaded->getTriggerOutputChannel(Trigger::InputEmpty), Channel::Channel3);
    EXPECT_EQ(text(loaded->inputSlot()), "2 block main:ironOre");
    EXPECT_EQ(loaded->getStoredEnergy(), 1000 - 7 * 20);

    struct Case {
        const char* what;
        int32_t progress;
        bool refused;
    } cases[] = {{"the last step of an item", 299, false}, {"a whole item", 300, true}, {"negative", -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> own;
        serializeInto(own, c.progress, std::map<Trigger, Channel>{{Trigger::InputEmpty, Channel::Channel1}});
        auto target = std::make_shared<MElectricFurnace>(*world, Position(0, 0, 0));
        target->getComponent<ItemStorageComponent>().container.store("input").setStackInSlot(0, stackOf("1 main:apple"));
        size_t before = log.with("refused").size();
        target->deserializeState(own.data(), own.size());
        EXPECT_EQ(target->getProgress(), c.refused ? 0 : c.progress);
        EXPECT_EQ(target->getTriggerOutputChannel(Trigger::InputEmpty),
                  c.refused ? std::nullopt : std::optional<Channel>(Channel::Channel1));
        EXPECT_EQ(log.with("refused").size(), before + (c.refused ? 1 : 0));
        EXPECT_EQ(text(target->inputSlot()), "1 main:apple");
    }
}

// Upgrades beyond what the store can hold (a damaged entry, past the slot
// rule) never make a step pay less than nothing; stored energy outside the
// cap is brought within it when the machine is read.
TEST_F(MItemProcessorTest, DamagedStoresNeverCreateEnergy) {
    auto machine = processor("main:macerator");
    for (int slot = 0; slot < 4; ++slot)
        store(*machine, "upgrades").setStackInSlot(slot, ItemStack("main:efficiencyUpgrade", 256));
    int efficiency = 0, speed = 0;
    machine->calculateStats(efficiency, speed);
    EXPECT_EQ(efficiency, 1024);
    EXPECT_EQ(machine->getEffectivePowerUsage(efficiency, speed), 30 - 30 * 64 / 66);
    electric(*machine).addEnergy(5000);
    store(*machine, "input").setStackInSlot(0, stackOf("1 main:ironIngot"));
    world->steps(10);
    EXPECT_LT(machine->getStoredEnergy(), 5000);

    std::vector<uint8_t> negative;
    serializeInto(negative, int32_t(-500), uint8_t(0));
    electric(*machine).deserializeState(negative.data(), negative.size());
    machine->onDeserialized();
    EXPECT_EQ(machine->getStoredEnergy(), 0);
    EXPECT_EQ(log.with("stored energy").size(), 1u);
}

// A configuration carries the trigger channels and lists the upgrades;
// another kind refuses it; pasting never moves items, and a configuration
// without trigger entries leaves the target's triggers as they were.
TEST_F(MItemProcessorTest, ConfigurationCopiesTriggers) {
    auto source = processor("main:electricFurnace", {0, 0, 0});
    source->setTriggerToChannel(Trigger::NotEnoughPower, Channel::Channel1);
    store(*source, "upgrades").setStackInSlot(2, ItemStack("main:speedUpgrade", 3));
    MachineConfig config;
    source->saveConfig(config);
    EXPECT_EQ(config.blockName, "main:electricFurnace");
    EXPECT_EQ(config.displayName, "Electric furnace");
    ASSERT_EQ(config.stacks.size(), 1u);
    EXPECT_EQ(text(config.stacks[0]), "3 main:speedUpgrade");

    auto other = processor("main:macerator", {-8, 8, 0});
    EXPECT_FALSE(other->loadConfig(config));
    EXPECT_EQ(other->getTriggerOutputChannel(Trigger::NotEnoughPower), std::nullopt);

    auto target = processor("main:electricFurnace", {8, 8, 0});
    target->setTriggerToChannel(Trigger::InputEmpty, Channel::Channel3);
    ASSERT_TRUE(target->loadConfig(config));
    EXPECT_EQ(target->getTriggerOutputChannel(Trigger::NotEnoughPower), Channel::Channel1);
    EXPECT_EQ(target->getTriggerOutputChannel(Trigger::InputEmpty), Channel::Channel3);
    for (const ItemStack& stack : std::as_const(target->upgrades())) EXPECT_TRUE(stack.isEmpty());

    MachineConfig empty;
    source->setTriggerToChannel(Trigger::NotEnoughPower, std::nullopt);
    source->saveConfig(empty);
    ASSERT_TRUE(target->loadConfig(empty));
    EXPECT_EQ(target->getTriggerOutputChannel(Trigger::NotEnoughPower), Channel::Channel1);
}

} // namespace mitemprocessortest
