// What the item kinds do without a world: energy and fluid exchanges, typed
// options, digging rules of the tools, reactor components through the
// reactor access, dye names, bags and cheat stacks.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ItemTableSuite.h"

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "content/FluidRegistry.h"
#include "items/Axe.h"
#include "items/Backpack.h"
#include "items/Battery.h"
#include "items/Capsule.h"
#include "items/CheatCapsule.h"
#include "items/CheatCoolant.h"
#include "items/Chisel.h"
#include "items/Coil.h"
#include "items/Dye.h"
#include "items/ElectricDrill.h"
#include "items/Fan.h"
#include "items/FissionCell.h"
#include "items/IChemicalReactorAccess.h"
#include "items/INuclearReactorAccess.h"
#include "items/ItemRegistry.h"
#include "items/Jetpack.h"
#include "items/NavItem.h"
#include "items/Pickaxe.h"
#include "items/PlutoniumCaptureCell.h"
#include "items/Shoes.h"

namespace item_kind_behaviour_test {

using Bytes = std::vector<uint8_t>;

// Looks a kind up by its registered name and casts it to its class. The cast is by reference, so a
// name that belongs to another class throws instead of giving null. The object is the registry's
// own and serves all stacks of the kind; what a single item holds is in the stack passed to each
// call.
template<typename K>
const K& kind(const std::string& name) {
    return dynamic_cast<const K&>(*itemRegistry.getItemByName(name));
}

// A stack of the kind decoded from its state bytes (for states the kinds
// offer no setter for).
ItemStack withState(const std::string& name, const Bytes& state) {
    // The stack's byte form, written by hand: the name, the 00 that ends it, one more 00 byte, the
    // length of the state and the state itself. Callers check what they get: the shoes test
    // asserts that the stack is not empty, the tools test that it has an ITool.
    Bytes bytes(name.begin(), name.end());
    bytes.push_back(0);
    bytes.push_back(0);
    uint32_t n = static_cast<uint32_t>(state.size());
    // Low byte first: a state of 4 bytes gets the length 04 00 00 00.
    for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(n >> (8 * k)));
    bytes.insert(bytes.end(), state.begin(), state.end());
    ItemStack stack;
    SerialCodec<ItemStack>::decode(bytes.data(), bytes.size(), stack);
    return stack;
}
// Low byte first, the form in which the shoes, the tools and the fission cell keep their counts:
// 358 is 0x166 and becomes 66 01 00 00.
Bytes u32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used in a
// function that returns one. The message names the block before the lookup goes on.
Block& block(const char* name) {
    EXPECT_TRUE(blockRegistry.isValidBlock(name)) << name;
    return blockRegistry.getBlockByName(name);
}

class ItemKindBehaviourTest : public testutil::ItemTableSuite {};

// Pushes and pulls, including amounts of 0 and below, which move nothing:
// no exchange drives a charge under 0 or over the capacity.
TEST_F(ItemKindBehaviourTest, EnergyExchanges) {
    struct Case {
        const char* kind;
        int start;
        bool push;
        int amount;
        // What the call returns: the joules really exchanged, which can be fewer than the amount.
        int moved;
        int after;
    };
    // The battery holds 5000 and the drill 20000, so a push of 1000 at 4500 moves 500, and one of
    // 5000 at 19000 moves 1000. The black hole battery swallows the 700 offered and gives none
    // back; the cheat battery gives the 700 asked for and takes none. Negative amounts move
    // nothing in these two either.
    const Case cases[] = {
        {"main:battery", 4500, true, 1000, 500, 5000},   {"main:battery", 300, false, 1000, 300, 0},
        {"main:battery", 5000, true, 1, 0, 5000},        {"main:battery", 0, false, 1, 0, 0},
        {"main:battery", 100, true, -50, 0, 100},        {"main:battery", 100, false, -50, 0, 100},
        {"main:battery", 0, true, 0, 0, 0},              {"main:electricDrill", 19000, true, 5000, 1000, 20000},
        {"main:electricDrill", 10, false, 20, 10, 0},    {"main:electricDrill", 10, false, -20, 0, 10},
        {"main:blackHoleBattery", 0, true, 700, 700, 0}, {"main:blackHoleBattery", 0, false, 700, 0, 0},
        {"main:blackHoleBattery", 0, true, -7, 0, 0},    {"main:cheatBattery", 0, false, 700, 700, 0},
        {"main:cheatBattery", 0, true, 700, 0, 0},       {"main:cheatBattery", 0, false, -7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << (c.push ? " push " : " pull ") << c.amount << " at " << c.start);
        ItemStack stack(c.kind, 1);
        auto* energy = stack.getItemAs<IEnergyContainingItem>();
        ASSERT_NE(energy, nullptr);
        // The starting charge is itself pushed in, and the assert makes sure the row begins where
        // it says it does.
        if (c.start) {
            ASSERT_EQ(energy->pushEnergy(stack, c.start), c.start);
        }
        EXPECT_EQ(c.push ? energy->pushEnergy(stack, c.amount) : energy->pullEnergy(stack, c.amount), c.moved);
        // A stack that is neither a Battery nor an ElectricDrill leaves this at 0, and its row
        // expects 0.
        int held = 0;
        if (auto* battery = stack.getItemAs<Battery>()) held = battery->getEnergy(stack);
        if (auto* drill = stack.getItemAs<ElectricDrill>()) held = drill->getEnergy(stack);
        EXPECT_EQ(held, c.after);
    }
}

TEST_F(ItemKindBehaviourTest, TypedOptions) {
    struct Case {
        const char* kind;
        const char* option;
        // The whole message. An empty one means that the option is accepted.
        const char* error;
    };
    // Both ends of a range are allowed: energy 0 and 5000 pass, -1 and 5001 do not. The range
    // belongs to the kind: 20000 ml suits the large capsule, while the small one stops at 5000.
    const Case cases[] = {
        {"main:battery", "energy=-1", "Energy must be between 0 and 5000"},
        {"main:battery", "energy=5001", "Energy must be between 0 and 5000"},
        {"main:battery", "energy=0", ""},
        {"main:battery", "energy=5000", ""},
        {"main:battery", "energy=lots", "Cannot parse 'lots' for option 'energy'."},
        {"main:capsuleLargeTin", "ml=20000", ""},
        {"main:capsuleSmallTin", "ml=20000", "Fluid ml must be between 0 and 5000."},
        {"main:capsuleSmallTin", "ml=-1", "Fluid ml must be between 0 and 5000."},
        {"main:capsuleSmallTin", "fluid=main:nothing", "Invalid fluid name 'main:nothing'."},
        {"main:capsuleSmallTin", "fluid=main:refu", ""}, // the tier is not asked
        {"main:capsuleSmallTin", "colour=red", "Invalid option 'colour' for item 'main:capsuleSmallTin'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.option);
        ItemStack stack(c.kind, 1);
        // A refused option must leave the stack as it was, so a copy is kept to compare with.
        ItemStack before = stack;
        EXPECT_EQ(stack.trySetOption(c.option), c.error);
        if (*c.error) {
            EXPECT_EQ(stack, before);
        }
    }
    ItemStack battery("main:battery", 1);
    battery.trySetOption("energy=1234");
    EXPECT_EQ(kind<Battery>("main:battery").getEnergy(battery), 1234);
    // Fluid and amount are separate options. Setting the amount second must keep the fluid set
    // first, and both have to arrive where the getters read them.
    ItemStack capsule("main:capsuleLargeLead", 1);
    capsule.trySetOption("fluid=main:plutonium");
    capsule.trySetOption("ml=700");
    EXPECT_EQ(kind<Capsule>("main:capsuleLargeLead").getFluidName(capsule), "main:plutonium");
    EXPECT_EQ(kind<Capsule>("main:capsuleLargeLead").getFluidAmount(capsule), 700);
}

// Filling and emptying containers as machines do, by tier and by fluid.
TEST_F(ItemKindBehaviourTest, FillingAndEmptyingContainers) {
    struct Case {
        const char* kind;
        const char* fluid; // held before
        int amount;
        bool push;
        const char* offered;
        int requested;
        // What the call returns, in ml; a refusal is 0 and not an error.
        int moved;
        const char* fluidAfter;
        int amountAfter;
    };
    // The tier decides what may go in: the small tin capsule refuses main:refu and the lead one
    // takes it. So does the content: 10 ml of oil keep water out, but with 0 ml left the water is
    // accepted and replaces the name. Pulling the last oil leaves the name main:oil with amount 0.
    // The jetpack takes petrol and no water, up to 10000 ml.
    const Case cases[] = {
        {"main:capsuleSmallTin", "", 0, true, "main:water", 6000, 5000, "main:water", 5000},
        {"main:capsuleSmallTin", "", 0, true, "main:refu", 100, 0, "", 0},
        {"main:capsuleSmallLead", "", 0, true, "main:refu", 100, 100, "main:refu", 100},
        {"main:capsuleLargeLead", "", 0, true, "main:water", 100, 100, "main:water", 100},
        {"main:capsuleSmallTin", "main:oil", 0, true, "main:water", 100, 100, "main:water", 100},
        {"main:capsuleSmallTin", "main:oil", 10, true, "main:water", 100, 0, "main:oil", 10},
        {"main:capsuleSmallTin", "main:oil", 10, true, "main:oil", -5, 0, "main:oil", 10},
        {"main:capsuleSmallTin", "main:oil", 10, false, "main:water", 5, 0, "main:oil", 10},
        {"main:capsuleSmallTin", "main:oil", 10, false, "main:oil", 50, 10, "main:oil", 0},
        {"main:capsuleSmallTin", "main:oil", 10, false, "main:oil", -50, 0, "main:oil", 10},
        {"main:jetpack", "", 0, true, "main:water", 100, 0, "", 0},
        {"main:jetpack", "", 0, true, "main:petrol", 12000, 10000, "main:petrol", 10000},
        {"main:jetpack", "main:petrol", 500, false, "main:petrol", 200, 200, "main:petrol", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << (c.push ? " push " : " pull ") << c.offered << " "
                                        << c.requested);
        ItemStack stack(c.kind, 1);
        auto* container = stack.getItemAs<IFluidContainingItem>();
        ASSERT_NE(container, nullptr);
        // An emptied container keeps the name of its fluid. One ml pushed and pulled again leaves
        // just that name, which is how the row with oil and 0 ml gets its start; the last push
        // then adds the row's amount.
        if (*c.fluid) {
            ASSERT_EQ(container->pushFluid(stack, c.fluid, 1), 1);
            container->pullFluid(stack, c.fluid, 1);
            ASSERT_EQ(container->pushFluid(stack, c.fluid, c.amount), c.amount);
        }
        // Limited by the room or by the content: 6000 ml offered to an empty small capsule move
        // 5000, and 50 asked of one that holds 10 move 10.
        EXPECT_EQ(c.push ? container->pushFluid(stack, c.offered, c.requested)
                         : container->pullFluid(stack, c.offered, c.requested),
                  c.moved);
        EXPECT_EQ(container->getFluidName(stack), c.fluidAfter);
        EXPECT_EQ(container->getFluidAmount(stack), c.amountAfter);
    }
    ItemStack cheat("main:waterCheatCapsule", 1);
    auto& endless = kind<CheatCapsule>("main:waterCheatCapsule");
    // The cheat capsule gives the full amount even of a fluid it is not named for, takes nothing
    // back, and its amount still reads 99999 after the pull.
    EXPECT_EQ(endless.pullFluid(cheat, "main:oil", 777), 777);
    EXPECT_EQ(endless.pushFluid(cheat, "main:water", 777), 0);
    EXPECT_EQ(endless.getFluidAmount(cheat), 99999);
    EXPECT_EQ(endless.getEquipmentDesc(), "Contains infinite Water");
}

TEST_F(ItemKindBehaviourTest, WornEquipment) {
    const auto& jetpack = kind<Jetpack>("main:jetpack");
    ItemStack pack("main:jetpack", 1);
    // A single ml is fuel for exactly one step, so the checks below can see it run out.
    jetpack.pushFluid(pack, "main:petrol", 1);
    // Reading the bonus spends nothing; generating it spends a step's worth.
    EXPECT_FLOAT_EQ(jetpack.getThrust(pack), 0.013f);
    EXPECT_EQ(jetpack.getFluidAmount(pack), 1);
    // Returns the thrust of the step it pays for and takes the only ml. After it both the reading
    // and a second call give 0, and the amount stays at 0 instead of going below.
    EXPECT_FLOAT_EQ(jetpack.generateThrust(pack), 0.013f);
    EXPECT_FLOAT_EQ(jetpack.getThrust(pack), 0.0f);
    EXPECT_FLOAT_EQ(jetpack.generateThrust(pack), 0.0f);
    EXPECT_EQ(jetpack.getFluidAmount(pack), 0);
    EXPECT_EQ(jetpack.getGadgetControllerID(), "main:JetpackController");

    const auto& shoes = kind<Shoes>("main:runningShoes");
    ItemStack fresh("main:runningShoes", 1);
    EXPECT_FLOAT_EQ(shoes.getAcceleration(fresh), 0.03f);
    EXPECT_EQ(shoes.getUsedSteps(fresh), 0);
    // This call counts a step, whereas the reading before it left the count at 0.
    EXPECT_FLOAT_EQ(shoes.generateAcceleration(fresh), 0.03f);
    EXPECT_EQ(shoes.getUsedSteps(fresh), 1);
    // At this count the shoes are worn out. They give no acceleration, and the three further calls
    // must not raise the count.
    ItemStack worn = withState("main:runningShoes", u32(5184000));
    ASSERT_FALSE(worn.isEmpty());
    EXPECT_FLOAT_EQ(shoes.getAcceleration(worn), 0.0f);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(shoes.generateAcceleration(worn), 0.0f);
    EXPECT_EQ(shoes.getUsedSteps(worn), 5184000);

    const auto& map = kind<NavItem>("main:paperMap");
    EXPECT_EQ(map.getMapLevel(), IEquipment::MapLevel::Paper);
    EXPECT_EQ(map.getGadgetControllerID(), "main:MinimapController");
}

// What each tool digs, with what power, and when it is worn out.
TEST_F(ItemKindBehaviourTest, ToolsDigging) {
    struct Case {
        const char* tool;
        // Uses already made, written into the stack's state. The tool is worn out when they reach
        // the limit of its kind: 128 for the stone pickaxe, 32 for the chisel.
        uint32_t uses;
        const char* block;
        bool canDig;
        float power;
    };
    // Wear takes away only part of what a tool can do: the stone pickaxe digs stone at 127 uses
    // and not at 128, but still digs dirt. Materials rise in steps: iron ore refuses stone and
    // accepts bronze, and main:goldOreX refuses bronze and accepts steel. The chisel digs plain
    // stone but not marble, which the stone pickaxe does dig.
    const Case cases[] = {
        {"main:stonePickaxe", 0, "main:stone", true, 2.0f},
        {"main:stonePickaxe", 0, "main:stoneMarble", true, 2.0f},
        {"main:stonePickaxe", 0, "main:bricks", true, 2.0f},
        {"main:stonePickaxe", 0, "main:ironOre", false, 2.0f},
        {"main:stonePickaxe", 0, "main:dirt", true, 2.0f},
        {"main:stonePickaxe", 127, "main:stone", true, 2.0f},
        {"main:stonePickaxe", 128, "main:stone", false, 2.0f},
        {"main:stonePickaxe", 128, "main:dirt", true, 2.0f},
        {"main:bronzePickaxe", 0, "main:ironOre", true, 4.0f},
        {"main:bronzePickaxe", 0, "main:goldOreX", false, 4.0f},
        {"main:steelPickaxe", 0, "main:goldOreX", true, 16.0f},
        {"main:diamondPickaxe", 0, "main:diamondOreX", true, 32.0f},
        {"main:ironPickaxe", 0, "main:oakLog", false, 8.0f},
        {"main:chisel", 0, "main:stone", true, 1.0f},
        {"main:chisel", 0, "main:stoneMarble", false, 1.0f},
        {"main:chisel", 32, "main:stone", false, 1.0f},
        {"main:stoneAxe", 0, "main:oakLog", true, 2.0f},
        {"main:stoneAxe", 0, "main:planks", true, 2.0f},
        {"main:stoneAxe", 0, "main:redPlanks", true, 2.0f},
        {"main:stoneAxe", 0, "main:planksSlab", true, 1.0f},
        {"main:stoneAxe", 0, "main:stone", false, 1.0f},
        {"main:basicAxe", 8, "main:oakLog", false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tool << " with " << c.uses << " uses on " << c.block);
        ItemStack stack = withState(c.tool, u32(c.uses));
        auto* tool = stack.getItemAs<ITool>();
        ASSERT_NE(tool, nullptr);
        // The two answers are independent. The stone pickaxe may not dig iron ore and still
        // reports its power of 2, and the stone axe digs the planks slab with a power of only 1.
        EXPECT_EQ(tool->canDig(stack, block(c.block)), c.canDig);
        EXPECT_FLOAT_EQ(tool->getPowerAgainst(stack, block(c.block)), c.power);
    }
    const auto& drill = kind<ElectricDrill>("main:electricDrill");
    ItemStack empty("main:electricDrill", 1);
    ItemStack charged("main:electricDrill", 1);
    // One joule is enough to make the difference: with it the drill digs stone, without it the
    // drill does not.
    drill.pushEnergy(charged, 1);
    Block& stone = block("main:stone");
    EXPECT_FALSE(drill.canDig(empty, stone));
    EXPECT_TRUE(drill.canDig(charged, stone));
    // The power of an empty drill depends on the block, half its hardness, so the expected value
    // is computed and not written as a number.
    EXPECT_FLOAT_EQ(drill.getPowerAgainst(empty, stone), stone.getHardness() * 0.5f);
}

// Reactor doubles record what the components ask of them.
struct NuclearDouble : INuclearReactorAccess {
    // The answer to tryConsumeFluid(); false leaves a fission cell without fuel.
    bool fuelled = true;
    int energy = 0;
    // One temperature for the whole reactor: the double ignores the cell position it is given.
    int temperature = 300;
    int heated = 0;
    int meltdowns = 0;
    int explosions = 0;
    int fission = 0;
    int capture = 0;
    bool tryConsumeFluid(const std::string&, int) override { return fuelled; }
    void generateEnergy(int joules) override { energy += joules; }
    // Only sums up what was asked, with cooling as a negative amount, and leaves the temperature
    // alone. A test can therefore read the change a component wanted, whereas setCellTemperature()
    // does overwrite the temperature.
    void heatCell(glm::ivec2, int kelvin) override { heated += kelvin; }
    int getCellTemperature(glm::ivec2) override { return temperature; }
    void setCellTemperature(glm::ivec2, int kelvin) override { temperature = kelvin; }
    void meltdown() override { ++meltdowns; }
    void explode() override { ++explosions; }
    void addActiveFissionCell() override { ++fission; }
    void addActiveCaptureCell() override { ++capture; }
};

struct ChemicalDouble : IChemicalReactorAccess {
    // The two energy sources are separate. drainEnergy() uses this one up, while the energy input
    // below gives the same amount however often it is asked.
    int stored = 0;
    int input = -1; // -1: no network at the energy input
    int heat = 0;
    // The sum of all requests made to the energy input, including those that got nothing, so a
    // test can tell "asked in vain" from "did not ask".
    int asked = 0;
    int drainEnergy(int amount) override {
        int taken = std::min(amount, stored);
        stored -= taken;
        return taken;
    }
    void heatUp(int kelvin) override { heat += kelvin; }
    int drainEnergyInput(int amount) override {
        asked += amount;
        // The missing network needs its own case, since the smaller of the amount and -1 would be
        // -1, a negative amount of energy.
        return input < 0 ? 0 : std::min(amount, input);
    }
};

TEST_F(ItemKindBehaviourTest, NuclearReactorComponents) {
    const auto& uranium = kind<FissionCell>("main:uraniumFissionCell");
    ItemStack cell("main:uraniumFissionCell", 1);
    NuclearDouble idle;
    idle.fuelled = false;
    // Without fuel the update returns false and asks nothing of the reactor: no energy, no heat
    // and no active cell.
    EXPECT_FALSE(uranium.updateIn(cell, idle, {0, 0}));
    EXPECT_EQ(idle.energy + idle.heated + idle.fission, 0);
    NuclearDouble running;
    EXPECT_TRUE(uranium.updateIn(cell, running, {0, 0}));
    EXPECT_EQ(running.energy, 700);
    EXPECT_EQ(running.heated, 2100);
    EXPECT_EQ(running.fission, 1);

    // Two short of the limit of 360. The first overheat brings 359 and a meltdown, the second
    // brings 360 and a meltdown with an explosion, and the third leaves the count where it is.
    ItemStack old = withState("main:uraniumFissionCell", u32(358));
    NuclearDouble hot;
    uranium.overheatIn(old, hot);
    EXPECT_EQ(hot.explosions, 0);
    uranium.overheatIn(old, hot);
    EXPECT_EQ(hot.meltdowns, 2);
    EXPECT_EQ(hot.explosions, 1);
    EXPECT_EQ(uranium.getOverheats(old), 360u);
    uranium.overheatIn(old, hot);
    EXPECT_EQ(uranium.getOverheats(old), 360u) << "the count stays within its limit";

    std::ostringstream text;
    uranium.describeInNuclearReactor(cell, text);
    EXPECT_EQ(text.str(), "Pumps in 1 Refined Uranium per tick.\nOutputs 700 J/t.\nGenerates heat.\n");

    const auto& fan = kind<Fan>("main:fan1");
    // The rows fit a change of a tenth of the distance to 300, cut to whole kelvins: 1000 above
    // gives -100, 5 above gives 0 and 100 below gives +10. A fan therefore also warms a cell that
    // is too cold.
    for (auto [temperature, change] : {std::pair{1300, -100}, {305, 0}, {200, 10}}) {
        NuclearDouble reactor;
        reactor.temperature = temperature;
        fan.updateIn(reactor, {1, 1});
        EXPECT_EQ(reactor.heated, change) << temperature;
    }
    std::ostringstream fanText;
    fan.describeInNuclearReactor(ItemStack("main:fan1", 1), fanText);
    EXPECT_EQ(fanText.str(), "Cools its cell to the room temperature.\n10% airflow\n");
    NuclearDouble cooled;
    // The coolant is checked by the temperature and not by the heat asked for: it brings 4000 down
    // to 0 in one update.
    cooled.temperature = 4000;
    kind<CheatCoolant>("main:cheatCoolant").updateIn(cooled, {0, 0});
    EXPECT_EQ(cooled.temperature, 0);
    NuclearDouble capturing;
    EXPECT_TRUE(kind<PlutoniumCaptureCell>("main:plutoniumCaptureCell").updateIn(capturing));
    EXPECT_EQ(capturing.capture, 1);
}

TEST_F(ItemKindBehaviourTest, ChemicalReactorComponents) {
    const auto& coil = kind<Coil>("main:coil");
    ChemicalDouble flat;
    coil.updateIn(ItemStack("main:coil", 3), flat);
    EXPECT_EQ(flat.heat, 0);
    ChemicalDouble powered;
    // Less energy than coils: the 2 units stored still give heat, 20 for each unit, so a short
    // supply reduces the heating and does not stop it.
    powered.stored = 2;
    coil.updateIn(ItemStack("main:coil", 3), powered);
    EXPECT_EQ(powered.heat, 40);

    const auto& battery = kind<Battery>("main:battery");
    ItemStack stack("main:battery", 1);
    battery.pushEnergy(stack, 4000);
    // The input is -1 by default, a reactor without a network, and the battery keeps its 4000.
    ChemicalDouble unconnected;
    battery.updateIn(stack, unconnected);
    EXPECT_EQ(battery.getEnergy(stack), 4000);
    ChemicalDouble network;
    network.input = 300;
    battery.updateIn(stack, network);
    // The battery asks for 1000, which is also the room left between 4000 and 5000. The network
    // has only 300, and the charge rises by what was received and not by what was asked.
    EXPECT_EQ(network.asked, 1000);
    EXPECT_EQ(battery.getEnergy(stack), 4300);
    // Only 700 of these fit on top of 4300, which leaves the battery full.
    battery.pushEnergy(stack, 5000);
    ChemicalDouble full;
    full.input = 300;
    battery.updateIn(stack, full);
    EXPECT_EQ(full.asked, 0) << "a full battery asks nothing";
}

TEST_F(ItemKindBehaviourTest, DyedBlockNames) {
    struct Case {
        const char* dye;
        const char* block;
        const char* dyed;
    };
    // A colour already in the name is replaced as a whole, even one of two words: blue on
    // main:redOrangeGlass gives main:blueGlass, with no Orange left over. A name without a colour
    // gets one in front and its first letter raised, as planksSlab becomes redPlanksSlab. Stone
    // and the sapling get their own names back.
    const Case cases[] = {
        {"main:redDye", "main:planksSlab", "main:redPlanksSlab"},
        {"main:blueDye", "main:glass", "main:blueGlass"},
        {"main:blueDye", "main:redGlass", "main:blueGlass"},
        {"main:blueDye", "main:redOrangeGlass", "main:blueGlass"},
        {"main:blueDye", "main:blueGlass", "main:blueGlass"},
        {"main:yellowDye", "main:yellowGreenGlass", "main:yellowGlass"},
        {"main:whiteDye", "main:darkBrownWoodenPole", "main:whiteWoodenPole"},
        {"main:greenDye", "main:stone", "main:stone"},
        {"main:greenDye", "main:oakSapling", "main:oakSapling"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kind<Dye>(c.dye).getDyedBlockName(c.block), c.dyed) << c.dye << " on " << c.block;
}

TEST_F(ItemKindBehaviourTest, BackpackTransformsAndRules) {
    const auto& bag = kind<Backpack>("main:backpack");
    ItemStack stack("main:backpack", 1);
    EXPECT_EQ(bag.extra(stack).label, "No name");
    // The first change gives the stack a state of its own, with a colour of its own.
    bag.bagStore(stack);
    struct Case {
        const char* transform;
        Bytes value;
        const char* label;
        RGBABytes color;
    };
    // The colour of a new state is drawn at random, so it is read here and not written down, and
    // only after bagStore() has given the stack that state.
    RGBABytes start = bag.extra(stack).color;
    // A label must end with a 00 that is also the last value byte, and a colour must have exactly
    // four bytes; other values change nothing, and neither does the unknown name "setColour". All
    // rows work on the same stack, so each one expects what the last accepted row left.
    const Case cases[] = {
        {"setLabel", {'A', 'x', 0}, "Ax", start},
        {"setLabel", {'B', 0, 7}, "Ax", start},
        {"setLabel", {'C'}, "Ax", start},
        {"setColor", {1, 2, 3}, "Ax", start},
        {"setColor", {1, 2, 3, 4, 5}, "Ax", start},
        {"setColor", {1, 2, 3, 4}, "Ax", RGBABytes{1, 2, 3, 4}},
        {"setColour", {9, 9, 9, 9}, "Ax", RGBABytes{1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.transform << " with " << c.value.size() << " bytes");
        bag.applyBagTransform(stack, c.transform, c.value);
        EXPECT_EQ(bag.extra(stack).label, c.label);
        EXPECT_EQ(bag.extra(stack).color, c.color);
    }
    ItemStore& store = bag.bagStore(stack);
    EXPECT_EQ(store.getNumSlots(), 20);
    // A backpack does not go into a backpack, while an ordinary item does.
    EXPECT_FALSE(store.isAllowedStackInSlot(0, ItemStack("main:backpack", 1)));
    EXPECT_TRUE(store.isAllowedStackInSlot(0, ItemStack("main:stick", 1)));
    // Equality is not enough for merging: the copy compares equal, and a backpack with a state of
    // its own refuses it all the same.
    ItemStack twin = stack;
    EXPECT_EQ(twin, stack);
    EXPECT_FALSE(twin.canMergeFrom(stack));

    // The colour is random, so many draws are checked: each must be opaque and have at least one
    // channel of 127 or more, which rules out very dark bags.
    for (int k = 0; k < 200; ++k) {
        BackpackExtraState drawn;
        EXPECT_EQ(drawn.color.a, 255);
        EXPECT_GE(std::max({drawn.color.r, drawn.color.g, drawn.color.b}), 127);
    }
}

// What the worn kinds say of themselves in the equipment slots.
TEST_F(ItemKindBehaviourTest, EquipmentDescriptions) {
    const struct {
        const char* kind;
        const char* description;
    } cases[] = {
        {"main:backpack", "An item that stores other items.\nWhen equipped, items are displayed in the Inventory."},
        {"main:capsuleSmallTin", "Can be equipped to provide fluids to other equipment,\ne.g. fuel for a jetpack."},
        {"main:capsuleLargeLead", "Can be equipped to provide fluids to other equipment,\ne.g. fuel for a jetpack."},
        {"main:petrolCheatCapsule", "Contains infinite Petrol"},
        {"main:jetpack", "When fuelled and equipped, hold JUMP mid-air to fly."},
        {"main:runningShoes", "When equipped, you can sprint faster.\nWears out over time."},
        {"main:paperMap", "When equipped, shows a mini-map.\nYou can also press the OPEN MAP key,\nto see a bigger map."},
    };
    for (const auto& c : cases) {
        // The pointer cast gives null for a kind that cannot be worn, and the assert then names
        // that kind before the pointer is used.
        const auto* worn = dynamic_cast<const IEquipment*>(itemRegistry.getItemByName(c.kind));
        ASSERT_NE(worn, nullptr) << c.kind;
        EXPECT_EQ(worn->getEquipmentDesc(), c.description) << c.kind;
    }
}

TEST_F(ItemKindBehaviourTest, CheatStacksAndMerging) {
    struct Case {
        const char* kind;
        // How many forms the kind offers: two for those that hold energy or fuel, one for the
        // stick.
        size_t stacks;
    };
    for (const Case& c : {Case{"main:battery", 2}, Case{"main:electricDrill", 2}, Case{"main:jetpack", 2},
                          Case{"main:stick", 1}}) {
        std::vector<ItemStack> out;
        ItemStack base(c.kind, 1);
        base.getItem()->getCheatStacks(base, out);
        ASSERT_EQ(out.size(), c.stacks) << c.kind;
        // The stack passed in comes first. For the battery the second form is the full one, as the
        // 5000 read from batteries[1] shows.
        EXPECT_EQ(out[0], base);
    }
    std::vector<ItemStack> batteries;
    ItemStack empty("main:battery", 1);
    empty.getItem()->getCheatStacks(empty, batteries);
    EXPECT_EQ(kind<Battery>("main:battery").getEnergy(batteries[1]), 5000);
    // A backpack taken from the book gets a state, and a colour, of its own.
    ItemStack taken("main:backpack", 1);
    // A new backpack has no state yet. Without this check, the one after the call could pass on a
    // state that was there before.
    ASSERT_EQ(taken.getConstStatePtr(), nullptr);
    taken.getItem()->onPickedUpInCheatBook(taken);
    EXPECT_NE(taken.getConstStatePtr(), nullptr);
    EXPECT_EQ(kind<Backpack>("main:backpack").extra(taken).color.a, 255);
    EXPECT_EQ(taken.getDisplayName(), "Backpack");
    // Two batteries with different charges, 0 and 5000, must stay apart, or merging would lose or
    // invent energy.
    EXPECT_FALSE(batteries[0].canMergeFrom(batteries[1]));
    // Empty capsules merge whatever fluid name they kept; filled ones do not.
    ItemStack a("main:capsuleSmallTin", 1), b("main:capsuleSmallTin", 1);
    // Filled and emptied again, this capsule still carries the name main:water with 0 ml, while
    // the other has held nothing. Their states differ, and they merge all the same.
    kind<Capsule>("main:capsuleSmallTin").pushFluid(a, "main:water", 5);
    kind<Capsule>("main:capsuleSmallTin").pullFluid(a, "main:water", 5);
    EXPECT_TRUE(a.canMergeFrom(b));
    // Now 5 ml in one of the two is enough to refuse the merge, even though the other is empty.
    kind<Capsule>("main:capsuleSmallTin").pushFluid(b, "main:oil", 5);
    EXPECT_FALSE(a.canMergeFrom(b));
}

} // namespace item_kind_behaviour_test
