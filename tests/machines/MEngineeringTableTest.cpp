// The engineering table on a small local world with the game's recipes:
// items made every 60 paid steps, the room its output needs, inputs taken
// in slot order, energy from a battery and from a real generator's wire,
// its data channels, verbs, configuration and state entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/ItemRecipeRegistry.h"
#include "core/Async.h"
#include "machines/MCombustionGenerator.h"
#include "machines/MEngineeringTable.h"
#include "machines/MachineConfig.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialContainers.h"
#include "support/BlockWorld.h"
#include "support/LogCapture.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"

namespace mengineeringtabletest {

using testutil::NetWorld;
using Position = Machine::Position;
using Channel = DataLink::Channel;
using Trigger = MEngineeringTable::Trigger;
using Channels = std::vector<std::optional<Channel>>;

// A table's own state with a recipe of the test's own.
std::vector<uint8_t> stateWith(int32_t progress, bool on, const std::vector<ItemStack>& inputs, const ItemStack& output,
                               const Channels& channels) {
    std::vector<uint8_t> own;
    serializeInto(own, progress, on, inputs, output, std::map<Trigger, Channel>{}, channels);
    return own;
}

class MEngineeringTableTest : public testutil::ContentWorldTest {
protected:

    std::shared_ptr<MEngineeringTable> table(const Position& at, Side facing = Side::West) {
        world->put(at, "main:engineeringTable", static_cast<uint8_t>(facing.asNumber()));
        return world->machineAt<MEngineeringTable>(at);
    }
    // A recipe for the table with two inputs of different kinds.
    static uint32_t twoInputRecipe() {
        for (uint32_t id = 0; id < static_cast<uint32_t>(itemRecipeRegistry.getTotalRecipes()); ++id) {
            const ItemRecipe::Identity& recipe = itemRecipeRegistry.getRecipeByID(id)->identity;
            if (recipe.inputs.size() == 2 && !recipe.inputs[0].canMergeFrom(recipe.inputs[1]) &&
                recipe.output.getMaxStackSize() > 1)
                return id;
        }
        ADD_FAILURE() << "no recipe with two inputs";
        return 0;
    }
    static int countIn(ItemStore& store, const ItemStack& like) { return store.countItems(like); }

};

// Tables side by side with one of the game's recipes: an item every 60
// paid steps while switched on and able to make the next; every unit of
// energy lost is a step paid.
TEST_F(MEngineeringTableTest, MakesAnItemEverySixtySteps) {
    const uint32_t id = twoInputRecipe();
    const ItemRecipe::Identity& recipe = itemRecipeRegistry.getRecipeByID(id)->identity;
    struct Case {
        const char* what;
        bool on;
        int sets; // of inputs in the input slots
        int energy;
        int steps;
        int made, progress, paidSteps;
        bool workedLast; // meta bit 2
    } cases[] = {
        {"59 steps", true, 2, 100000, 59, 0, 59, 59, true},
        {"60 steps make one", true, 2, 100000, 60, 1, 0, 60, true},
        {"two sets make two", true, 2, 100000, 150, 2, 0, 120, false},
        {"switched off", false, 2, 100000, 100, 0, 0, 0, false},
        {"without inputs", true, 0, 100000, 100, 0, 0, 0, false},
        {"without energy", true, 2, 0, 100, 0, 0, 0, false},
    };
    int x = -16;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto machine = table({x, 0, 0});
        x += 2;
        machine->setRecipe(id);
        machine->setSwitch(c.on);
        for (int set = 0; set < c.sets; ++set) {
            ItemStack first = recipe.inputs[0], second = recipe.inputs[1];
            store(*machine, "input").insertStack(first);
            store(*machine, "input").insertStack(second);
        }
        machine->getComponent<ElectricComponent>().addEnergy(c.energy);
        world->steps(c.steps);
        EXPECT_EQ(countIn(store(*machine, "output"), recipe.output), c.made * recipe.output.getStackSize());
        for (const ItemStack& input : recipe.inputs)
            EXPECT_EQ(countIn(store(*machine, "input"), input), (c.sets - c.made) * input.getStackSize());
        EXPECT_EQ(machine->getProgress(), c.progress);
        EXPECT_EQ(c.energy - machine->getStoredEnergy(), c.paidSteps * machine->getPowerUsage());
        EXPECT_EQ(world->metaAt(machine->getPosition()), Side::West.asNumber() | (c.workedLast ? 4 : 0));
    }
}

// The energy a step costs: half the recipe's input items, at least one.
TEST_F(MEngineeringTableTest, PowerUsageFollowsTheInputs) {
    auto machine = table({0, 0, 0});
    struct Case {
        std::vector<ItemStack> inputs;
        int usage;
    } cases[] = {
        {{ItemStack("main:stick", 1)}, 1},
        {{ItemStack("main:stick", 2), ItemStack("main:coal", 1)}, 1},
        {{ItemStack("main:stick", 2), ItemStack("main:coal", 2)}, 2},
        {{ItemStack("main:stick", 4), ItemStack("main:coal", 3)}, 3},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> own = stateWith(0, false, c.inputs, ItemStack("main:ironIngot", 1),
                                             Channels(c.inputs.size()));
        machine->deserializeState(own.data(), own.size());
        EXPECT_EQ(machine->getPowerUsage(), c.usage);
    }
}

// Inputs are taken in slot order across slots; the output merges into the
// slots that hold it and the rest goes whole into an empty slot; a full
// output stops the work and resets the progress; two inputs of one kind
// are met together, or nothing is made and nothing taken.
TEST_F(MEngineeringTableTest, ItemsInAndOut) {
    auto machine = table({0, 0, 0});
    ItemStore& input = store(*machine, "input");
    ItemStore& output = store(*machine, "output");
    machine->getComponent<ElectricComponent>().addEnergy(100000);
    std::vector<uint8_t> own =
        stateWith(59, true, {ItemStack("main:stick", 5)}, ItemStack("main:ironIngot", 4), Channels(1));
    machine->deserializeState(own.data(), own.size());
    input.setStackInSlot(3, ItemStack("main:stick", 2));
    input.setStackInSlot(7, ItemStack("main:stick", 4));
    output.setStackInSlot(0, ItemStack("main:ironIngot", 254));
    output.setStackInSlot(1, ItemStack("main:goldIngot", 3));
    output.setStackInSlot(4, ItemStack("main:ironIngot", 255));
    world->steps(1);
    EXPECT_TRUE(input.getStackInSlot(3).isEmpty());
    EXPECT_EQ(testutil::describeStack(input.getStackInSlot(7)), "1 main:stick");
    EXPECT_EQ(testutil::describeStack(output.getStackInSlot(0)), "256 main:ironIngot");
    EXPECT_EQ(testutil::describeStack(output.getStackInSlot(1)), "3 main:goldIngot");
    EXPECT_EQ(testutil::describeStack(output.getStackInSlot(2)), "1 main:ironIngot");
    EXPECT_EQ(testutil::describeStack(output.getStackInSlot(4)), "256 main:ironIngot");
    EXPECT_EQ(machine->getProgress(), 0);

    // No empty output slot and no room: the work stops and starts anew.
    for (int slot = 0; slot < 18; ++slot) output.setStackInSlot(slot, ItemStack("main:goldIngot", 256));
    output.setStackInSlot(9, ItemStack("main:ironIngot", 253));
    input.setStackInSlot(0, ItemStack("main:stick", 50));
    world->steps(30);
    EXPECT_EQ(machine->getProgress(), 0);
    EXPECT_EQ(countIn(input, ItemStack("main:stick", 1)), 51);
    output.setStackInSlot(9, ItemStack("main:ironIngot", 252));
    world->steps(30);
    EXPECT_EQ(machine->getProgress(), 30);

    // Two inputs of one kind need their sum.
    auto twice = table({4, 0, 0});
    std::vector<uint8_t> doubled = stateWith(0, true, {ItemStack("main:stick", 2), ItemStack("main:stick", 2)},
                                             ItemStack("main:ironIngot", 1), Channels(2));
    twice->deserializeState(doubled.data(), doubled.size());
    twice->getComponent<ElectricComponent>().addEnergy(100000);
    store(*twice, "input").setStackInSlot(0, ItemStack("main:stick", 3));
    world->steps(120);
    EXPECT_EQ(countIn(store(*twice, "input"), ItemStack("main:stick", 1)), 3);
    EXPECT_EQ(countIn(store(*twice, "output"), ItemStack("main:ironIngot", 1)), 0);
    store(*twice, "input").setStackInSlot(5, ItemStack("main:stick", 1));
    world->steps(60);
    EXPECT_EQ(countIn(store(*twice, "input"), ItemStack("main:stick", 1)), 0);
    EXPECT_EQ(countIn(store(*twice, "output"), ItemStack("main:ironIngot", 1)), 1);
}

// A battery charges the table up to 1000 also while it is off; switched
// on, it draws from the wire on the face it looks toward, here fed by a
// real generator: every unit burnt is stored or paid for a step.
TEST_F(MEngineeringTableTest, EnergyFromBatteryAndWire) {
    auto charged = table({-8, 0, 0});
    EXPECT_FALSE(store(*charged, "recharge").isAllowedStackInSlot(0, ItemStack("main:stick", 1)));
    store(*charged, "recharge").setStackInSlot(0, testutil::batteryWith(1500));
    world->steps(1);
    EXPECT_EQ(charged->getStoredEnergy(), 1000);
    EXPECT_EQ(testutil::energyIn(charged->rechargeSlot()), 500);

    auto machine = table({0, 0, 0}, Side::East);
    for (Side side : Side::all) EXPECT_EQ(machine->canConnectElectricWire(side), side == Side::East);
    world->put({1, 0, 0}, "main:copperWire");
    world->put({2, 0, 0}, "main:copperWire");
    world->put({3, 0, 0}, "main:combustionGenerator", static_cast<uint8_t>(Side::West.asNumber()));
    auto generator = world->machineAt<MCombustionGenerator>({3, 0, 0});
    generator->setSwitch(true);
    generator->getComponent<FluidComponent>().addFluid("main:petrol", 100);
    const uint32_t id = twoInputRecipe();
    const ItemRecipe::Identity& recipe = itemRecipeRegistry.getRecipeByID(id)->identity;
    machine->setRecipe(id);
    machine->setSwitch(true);
    for (int set = 0; set < 3; ++set)
        for (ItemStack stack : recipe.inputs) store(*machine, "input").insertStack(stack);
    world->steps(150);
    int made = countIn(store(*machine, "output"), recipe.output) / recipe.output.getStackSize();
    int paid = made * 60 + machine->getProgress();
    EXPECT_GT(paid, 60);
    EXPECT_EQ((100 - generator->getPetrolLevel()) / 2 * 70,
              generator->getStoredEnergy() + machine->getStoredEnergy() + paid * machine->getPowerUsage());
}

// Trigger 0 lights its channel while a step cannot be paid; an input's
// channel lights while that input is short. Settings against an older
// recipe, or for an input past the last, are ignored.
TEST_F(MEngineeringTableTest, DataChannels) {
    auto machine = table({0, 0, 0});
    const uint32_t id = twoInputRecipe();
    const ItemRecipe::Identity& recipe = itemRecipeRegistry.getRecipeByID(id)->identity;
    machine->setRecipe(id);
    const uint32_t counter = machine->getRecipeUpdateCounter();
    machine->setTriggerToChannel(Trigger::NotEnoughPower, Channel::Channel0);
    machine->setInputItemToChannel(counter, 1, Channel::Channel2);
    machine->setInputItemToChannel(counter - 1, 0, Channel::Channel3);
    machine->setInputItemToChannel(counter, 2, Channel::Channel3);
    EXPECT_EQ(machine->getInputItemOutputChannel(0), std::nullopt);
    EXPECT_EQ(machine->getInputItemOutputChannel(1), Channel::Channel2);
    DataLink::Channels both;
    both += Channel::Channel0;
    both += Channel::Channel2;
    EXPECT_EQ(machine->getActiveChannels(), both);
    machine->getComponent<ElectricComponent>().addEnergy(machine->getPowerUsage());
    ItemStack second = recipe.inputs[1];
    store(*machine, "input").insertStack(second);
    EXPECT_EQ(machine->getActiveChannels(), DataLink::Channels());

    std::array<std::optional<Channel>, 1> triggers;
    Channels inputs;
    EXPECT_TRUE(machine->syncChannelTable(triggers));
    EXPECT_EQ(triggers[0], Channel::Channel0);
    EXPECT_FALSE(machine->syncChannelTable(triggers));
    EXPECT_TRUE(machine->syncItemInputChannelTable(inputs));
    EXPECT_EQ(inputs, (Channels{std::nullopt, Channel::Channel2}));
    EXPECT_FALSE(machine->syncItemInputChannelTable(inputs));

    machine->setRecipe(0xFFFFFFF0u);
    EXPECT_EQ(machine->getRecipeUpdateCounter(), counter) << "an unknown recipe changes nothing";
    machine->setRecipe(id);
    EXPECT_EQ(machine->getInputItemOutputChannel(1), std::nullopt);
}

// Verbs switch it; a configuration carries switch, recipe and channels
// and keeps the progress; the state reads back, and a progress past 59 or
// more input channels than inputs is refused and logged.
TEST_F(MEngineeringTableTest, VerbsConfigurationAndState) {
    auto machine = table({0, 0, 0});
    machine->onDataInputVerb("TurnOn");
    EXPECT_TRUE(machine->isSwitchedOn());
    machine->onDataInputVerb("Turnoff");
    EXPECT_TRUE(machine->isSwitchedOn());
    EXPECT_EQ(log.with("MEngineeringTable::onDataInputVerb(): received an unknown verb 'Turnoff'").size(), 1u);
    const uint32_t id = twoInputRecipe();
    machine->setRecipe(id);
    machine->setTriggerToChannel(Trigger::NotEnoughPower, Channel::Channel1);
    machine->setInputItemToChannel(machine->getRecipeUpdateCounter(), 0, Channel::Channel3);

    MachineConfig config;
    machine->saveConfig(config);
    EXPECT_EQ(config.blockName, "main:engineeringTable");
    EXPECT_EQ(config.displayName, "Engineering Table");
    auto target = table({4, 0, 0});
    std::vector<uint8_t> busy = stateWith(25, false, {ItemStack("main:stick", 1)}, ItemStack("main:coal", 1),
                                          Channels(1));
    target->deserializeState(busy.data(), busy.size());
    uint32_t before = target->getRecipeUpdateCounter();
    ASSERT_TRUE(target->loadConfig(config));
    EXPECT_TRUE(target->isSwitchedOn());
    EXPECT_EQ(target->getInputStacks(), machine->getInputStacks());
    EXPECT_EQ(target->getOutputStack(), machine->getOutputStack());
    EXPECT_EQ(target->getTriggerOutputChannel(Trigger::NotEnoughPower), Channel::Channel1);
    EXPECT_EQ(target->getInputItemOutputChannel(0), Channel::Channel3);
    EXPECT_EQ(target->getProgress(), 25);
    EXPECT_EQ(target->getRecipeUpdateCounter(), before + 1);

    std::vector<uint8_t> entry;
    machine->serializeMachineFile(entry);
    auto loaded = std::make_shared<MEngineeringTable>(*world, Position(0, 0, 0));
    loaded->deserializeMachineFile(entry.data(), entry.size());
    std::vector<uint8_t> a, b;
    machine->serializeState(a);
    loaded->serializeState(b);
    EXPECT_EQ(a, b);

    struct Case {
        const char* what;
        std::vector<uint8_t> own;
        bool refused;
    } cases[] = {
        {"progress 59", stateWith(59, true, {ItemStack("main:stick", 1)}, ItemStack("main:coal", 1), Channels(1)),
         false},
        {"progress 60", stateWith(60, true, {ItemStack("main:stick", 1)}, ItemStack("main:coal", 1), Channels(1)),
         true},
        {"more channels than inputs",
         stateWith(0, true, {ItemStack("main:stick", 1)}, ItemStack("main:coal", 1), Channels(3)), true},
        {"inputs without an output", stateWith(0, true, {ItemStack("main:stick", 1)}, ItemStack(), Channels(1)), true},
        {"seven inputs", stateWith(0, true, std::vector<ItemStack>(7, ItemStack("main:stick", 1)),
                                   ItemStack("main:coal", 1), Channels(7)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto fresh = std::make_shared<MEngineeringTable>(*world, Position(0, 0, 0));
        size_t logged = log.with("refused").size();
        fresh->deserializeState(c.own.data(), c.own.size());
        EXPECT_EQ(fresh->isSwitchedOn(), !c.refused);
        EXPECT_EQ(fresh->getInputStacks().empty(), c.refused);
        EXPECT_EQ(log.with("refused").size(), logged + (c.refused ? 1 : 0));
        // Whatever was read, a step's channels never reach past the inputs.
        fresh->getActiveChannels();
    }
}

} // namespace mengineeringtabletest
