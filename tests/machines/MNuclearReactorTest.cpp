// The nuclear reactor on a small world: its 8 x 8 heat grid and its cells
// over many steps against a direct computation of the same rules, fuel
// taken whole or not at all, plutonium, the block meta, an overheated
// fission cell that makes the reactor explode, its saved state and
// configuration, and its data verbs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "World/Chunk.h"
#include "blocks/BlockRegistry.h"
#include "entities/ItemEntity.h"
#include "items/ItemRegistry.h"
#include "machines/MNuclearReactor.h"
#include "machines/MachineConfig.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialContainers.h"
#include "support/BlockWorld.h"
#include "support/LogCapture.h"
#include "support/StructureWorld.h"

namespace nuclear_reactor_test {

using Position = Machine::Position;

// A block with no sprites whose only varying property is hardness, so the explosion test can place
// one block the blast destroys and one it leaves standing.
class SolidBlock : public Block {
public:
    SolidBlock(std::string name, float hardness) : Block(std::move(name), "", hardness) {}
    void loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) override {}
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0; }
    bool isFullyOpaque() override { return true; }
};

// What a chamber cell holds, for the direct computation.
enum class Kind { None, Fission, Sink, Fan, Coolant };

// The reactor's step written out from its rules: each switched-on
// component in slot order, then the heat pass from the temperatures at its
// start, rounding each cell's change away from zero.
struct ReactorModel {
    // Kelvin per cell in row-major order: the cell at column x and row y is slot y * 8 + x, so
    // slot 36 is column 4, row 4.
    std::array<int, 64> t;
    std::array<Kind, 64> kinds;
    // One pool for the whole grid, drawn on in slot order. With three units and fission cells in
    // slots 0 and 27, both burn in the first step, only slot 0 in the second and neither in the
    // third.
    int fuel = 0;
    int energy = 0;
    bool on = true;

    ReactorModel() {
        t.fill(300);
        kinds.fill(Kind::None);
    }
    // Empty cells take the default 0.1, the same value the heat pass uses for the surroundings.
    static float conductivity(Kind kind) {
        switch (kind) {
        case Kind::Fission: return 0.3f;
        case Kind::Sink: return 0.5f;
        case Kind::Fan: return 0.5f;
        case Kind::Coolant: return 0.3f;
        default: return 0.1f;
        }
    }
    // Whether some component was active.
    bool step() {
        bool active = false;
        // Testing the switch in the loop condition skips every component when the reactor is off,
        // while the heat pass below still runs.
        for (int i = 0; i < 64 && on; ++i) {
            if (kinds[i] == Kind::Fission && fuel >= 1) {
                fuel -= 1;
                // A full buffer stops only the energy gain: the cell still uses its unit of fuel
                // and still heats up.
                if (energy < 35000) energy = std::min(35000, energy + 700);
                t[i] += 2100;
                active = true;
            } else if (kinds[i] == Kind::Fan) {
                // The cast truncates toward zero, unlike the heat pass. A fan at 409 gets -10.9,
                // cut to -10, and ends at 399; within 9 kelvin of 300 it changes nothing.
                t[i] += static_cast<int>(static_cast<float>(300 - t[i]) * 0.1f);
            } else if (kinds[i] == Kind::Coolant) {
                // The reset comes before the heat pass, so a coolant cell does not read 0 after
                // the step. In the corner at slot 63, with everything around it at 300, it gains 4
                // * 0.1 * 300 * 0.3 and ends at 36.
                t[i] = 0;
            }
        }
        // Each cell must see its neighbours as they were before any heat moved. Reading t directly
        // would make the result depend on the order in which cells are visited.
        std::array<int, 64> start = t;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                int here = start[y * 8 + x];
                float sum = 0;
                const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
                for (int k = 0; k < 4; ++k) {
                    int nx = x + dx[k], ny = y + dy[k];
                    bool inside = nx >= 0 && nx < 8 && ny >= 0 && ny < 8;
                    // Beyond the edge lies an endless reservoir at 300 kelvin, so edge cells lose
                    // heat that no other cell receives.
                    int there = inside ? start[ny * 8 + nx] : 300;
                    float c = inside ? conductivity(kinds[ny * 8 + nx]) : 0.1f;
                    sum += c * static_cast<float>(there - here);
                }
                // Both conductivities multiply the difference, the neighbour's inside the sum and
                // the cell's own here. The result is compared exactly with the reactor's, so float
                // precision and the order of the sum can matter where a change falls close to a
                // whole number.
                float change = sum * conductivity(kinds[y * 8 + x]);
                // Any nonzero change moves a cell by at least one kelvin, so total heat is not
                // conserved. A lone empty cell at 301 among cells at 300 gets -0.04, which becomes
                // -1, while each of its four neighbours gets 0.01, which becomes +1: one warm cell
                // turns into four.
                t[y * 8 + x] += static_cast<int>(change < 0 ? std::floor(change) : std::ceil(change));
            }
        return active;
    }
};

// Null for an empty cell tells load() to leave that slot alone.
const char* itemOf(Kind kind) {
    switch (kind) {
    case Kind::Fission: return "main:uraniumFissionCell";
    case Kind::Sink: return "main:heatSink";
    case Kind::Fan: return "main:fan1";
    case Kind::Coolant: return "main:cheatCoolant";
    default: return nullptr;
    }
}

// The catalogue, and a world of ready chunks holding a reactor block at
// (20, 20, 20) with its machine.
class NuclearReactorTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the catalogue already exists when names()
    // registers the two test blocks, and both are registered before the world receives their
    // names.
    NuclearReactorTest() : world(names()) {}
    static std::vector<std::string> names() {
        testutil::ensureBlock<SolidBlock>("test:granite", 200.0f);
        testutil::ensureBlock<SolidBlock>("test:obsidian", 5000.0f);
        return {"main:nuclearReactor", "test:granite", "test:obsidian"};
    }
    // Also called by hand in the scenario test to swap in a new reactor. The meta value 2 stands
    // for bits that belong to the block itself, which the reactor has to preserve when it shows
    // its state.
    void SetUp() override {
        world.put(at, "main:nuclearReactor", 2);
        reactor = std::dynamic_pointer_cast<MNuclearReactor>(world.createMachine(at, world.getBlockId("main:nuclearReactor")));
        ASSERT_TRUE(reactor);
    }
    ItemStore& chamber() { return reactor->getComponent<ItemStorageComponent>().container.store("chamber"); }
    // Expects a newly made reactor: empty cells of the model do not clear a slot, fuel is added to
    // what the tank holds, and the energy is not copied because both sides start at 0.
    void load(const ReactorModel& model) {
        for (int i = 0; i < 64; ++i) {
            if (const char* item = itemOf(model.kinds[i])) chamber().setStackInSlot(i, ItemStack(item, 1));
            reactor->setCellTemperature({i % 8, i / 8}, model.t[i]);
        }
        reactor->getComponent<FluidComponent>().addFluid("main:refu", model.fuel);
        reactor->setSwitch(model.on);
    }
    // Begin and end come from two separate calls, which is valid only while the getter returns a
    // reference to one and the same container.
    std::vector<int> temperatures() const {
        return {reactor->getSlotTemperatures().begin(), reactor->getSlotTemperatures().end()};
    }

    testutil::ScopedCatalogue catalogue;
    testutil::StructureWorld world;
    const Position at{20, 20, 20};
    std::shared_ptr<MNuclearReactor> reactor;
};

// Runs the model and the real reactor side by side and compares them after every step, so a
// difference shows up at the step where it first arises.
TEST_F(NuclearReactorTest, HeatAndCellsOverStepsMatchADirectComputation) {
    struct Scenario {
        const char* name;
        std::vector<std::pair<int, Kind>> cells;
        std::vector<std::pair<int, int>> hot;
        int fuel;
        bool on;
        int steps;
    };
    const Scenario scenarios[] = {
        {"two fission cells sharing three units of fuel, a sink, a fan and coolant",
         {{0, Kind::Fission}, {1, Kind::Sink}, {8, Kind::Fan}, {27, Kind::Fission}, {28, Kind::Sink}, {63, Kind::Coolant}},
         {},
         3,
         true,
         12},
        {"an empty chamber with one cell a kelvin warm spreads it by rounding away from zero",
         {},
         {{36, 301}},
         0,
         true,
         6},
        {"switched off, hot components only exchange heat",
         {{9, Kind::Fission}, {10, Kind::Sink}, {17, Kind::Coolant}, {18, Kind::Fan}},
         {{9, 4000}, {10, 2500}, {17, 50}},
         5,
         false,
         10},
        {"an idle fission cell in the corner loses heat to the outside",
         {{0, Kind::Fission}},
         {{0, 1000}},
         0,
         true,
         8},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        // The framework has already run this once; running it again gives each scenario a reactor
        // with no heat, fuel or energy left from the one before.
        SetUp();
        ReactorModel model;
        for (auto [slot, kind] : s.cells) model.kinds[slot] = kind;
        for (auto [slot, kelvin] : s.hot) model.t[slot] = kelvin;
        model.fuel = s.fuel;
        model.on = s.on;
        load(model);
        for (int step = 0; step < s.steps; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            bool active = model.step();
            reactor->updateAll();
            std::vector<int> expected(model.t.begin(), model.t.end());
            // Fatal on purpose of order: once the grids differ, the later steps would differ as
            // well and only repeat the failure.
            ASSERT_EQ(temperatures(), expected);
            EXPECT_EQ(reactor->getComponent<ElectricComponent>().getEnergy(), model.energy);
            EXPECT_EQ(reactor->getComponent<FluidComponent>().getFluidAmount("main:refu"), model.fuel);
            // The block's own bits stay; bit 2 shows activity.
            EXPECT_EQ(world.metaAt(at), active ? 2 | 4 : 2);
        }
        // Every stack is still in its cell.
        for (auto [slot, kind] : s.cells) EXPECT_EQ(chamber().getStackInSlot(slot).getItem()->getName(), itemOf(kind));
    }
}

TEST_F(NuclearReactorTest, FuelIsTakenWholeOrPutBackAndPlutoniumNeedsBurningCells) {
    FluidComponent& tank = reactor->getComponent<FluidComponent>();
    tank.addFluid("main:refu", 3);
    // A request larger than the contents must fail without draining the tank, so the amount is
    // checked again after the refusal.
    EXPECT_FALSE(reactor->tryConsumeFluid("main:refu", 5));
    EXPECT_EQ(tank.getFluidAmount("main:refu"), 3);
    EXPECT_TRUE(reactor->tryConsumeFluid("main:refu", 3));
    EXPECT_EQ(tank.getFluidAmount("main:refu"), 0);

    // Capture cells without a burning fission cell make nothing.
    for (int slot : {0, 1, 2}) chamber().setStackInSlot(slot, ItemStack("main:plutoniumCaptureCell", 1));
    reactor->setSwitch(true);
    for (int k = 0; k < 20; ++k) reactor->updateAll();
    EXPECT_EQ(tank.getFluidAmount("main:plutonium"), 0);
    // With one burning, a little appears, at most the number of capture
    // cells; a tank holding plutonium gets none more.
    chamber().setStackInSlot(9, ItemStack("main:uraniumFissionCell", 1));
    // One fission cell burns one unit a step, so 1000 units outlast the at most 200 steps of the
    // search and the 20 after it. Running out of fuel therefore cannot explain why production
    // stops.
    tank.addFluid("main:refu", 1000);
    int steps = 0;
    // The step at which plutonium first appears is not fixed, so the loop waits for it. If none
    // comes within 200 steps, the lower bound below fails instead of the test hanging.
    while (tank.getFluidAmount("main:plutonium") == 0 && steps < 200) {
        reactor->updateAll();
        ++steps;
    }
    int made = tank.getFluidAmount("main:plutonium");
    EXPECT_GE(made, 1);
    EXPECT_LE(made, 3);
    // The fission cell still has fuel during these steps, so an unchanged amount shows that the
    // plutonium already in the tank holds back more.
    for (int k = 0; k < 20; ++k) reactor->updateAll();
    EXPECT_EQ(tank.getFluidAmount("main:plutonium"), made);
}

TEST_F(NuclearReactorTest, AnOverheatedFissionCellMeltsDownThenTheReactorExplodes) {
    testutil::LogCapture log;
    // Granite (200) ten blocks away and obsidian (5000, above the strength)
    // at eight, and the stacks in the chamber.
    const Position granite = at + Position(10, 0, 0), obsidian = at + Position(0, -8, 0);
    world.put(granite, "test:granite");
    world.put(obsidian, "test:obsidian");
    chamber().setStackInSlot(0, ItemStack("main:uraniumFissionCell", 1));
    chamber().setStackInSlot(5, ItemStack("main:heatSink", 1));
    reactor->setSwitch(true);
    int steps = 0;
    while (!reactor->isExploding() && steps < 1000) {
        // Set again before every step because the heat pass would otherwise cool the cell. The
        // tank is empty, so temperature alone drives the meltdown, without any fuel burning.
        reactor->setCellTemperature({0, 0}, 100000);
        reactor->updateAll();
        ++steps;
        if (!reactor->isExploding()) {
            // Bit 3 reports overheating, and bit 2 stays clear because nothing burns: 2 | 8 is 10.
            // The step that starts the explosion is left out of this check.
            ASSERT_EQ(world.metaAt(at), 2 | 8) << "step " << steps;
        }
    }
    // The uranium cell's limit is 360 overheated steps.
    EXPECT_EQ(steps, 360);
    // Reaching the limit only marks the reactor as exploding; the block stands until the following
    // update.
    EXPECT_EQ(world.nameAt(at), "main:nuclearReactor");

    // The next step holds the blast's chunks (all ready here) and sets it off.
    reactor->updateAll();
    EXPECT_TRUE(reactor->isDetached());
    EXPECT_EQ(world.nameAt(at), "main:air");
    EXPECT_EQ(world.nameAt(granite), "main:air");
    // The obsidian is nearer than the granite, so its hardness and not its distance is what saves
    // it.
    EXPECT_EQ(world.nameAt(obsidian), "test:obsidian");
    // The chamber's stacks are dropped, once each.
    std::vector<std::string> dropped = testutil::droppedStacks(world);
    // Sorting keeps the check independent of the order in which the stacks drop.
    std::sort(dropped.begin(), dropped.end());
    EXPECT_EQ(dropped, (std::vector<std::string>{"1 main:heatSink", "1 main:uraniumFissionCell"}));
}

TEST_F(NuclearReactorTest, AnExplodingReactorWaitsForItsChunksAndSurvivesAReload) {
    world.holdChunks = true;
    std::vector<uint8_t> state;
    // Starts the explosion directly, without the 360 overheated steps, and the state is saved
    // before any update so that it holds a blast still pending.
    reactor->explode();
    reactor->serializeState(state);
    auto reread = std::make_shared<MNuclearReactor>(world, at);
    reread->deserializeState(state.data(), state.size());
    EXPECT_TRUE(reread->isExploding());
    for (int k = 0; k < 3; ++k) reactor->updateAll();
    // Both bits shown while waiting; the block stays.
    EXPECT_EQ(world.metaAt(at), 2 | 12);
    EXPECT_EQ(world.nameAt(at), "main:nuclearReactor");
    // Shows that the reactor has asked for chunks and is held up by them, rather than merely being
    // idle.
    EXPECT_FALSE(world.waiting.empty());
    for (const auto& chunk : world.waiting) chunk->markLoadingComplete();
    world.holdChunks = false;
    // With the chunks marked as loaded, a single update is enough to set off the blast that three
    // updates could not.
    reactor->updateAll();
    EXPECT_EQ(world.nameAt(at), "main:air");
}

TEST_F(NuclearReactorTest, SavedStateRoundTripsAndBadTemperaturesStartFromDefaults) {
    testutil::LogCapture log;
    reactor->setSwitch(true);
    reactor->setCellTemperature({3, 4}, 4321);
    // Column 9 is outside the grid. Without a bounds check, y * 8 + x would give slot 9, which is
    // really column 1, row 1. Reads outside return the surroundings: 300 kelvin and conductivity
    // 0.1.
    reactor->setCellTemperature({9, 0}, 1);
    EXPECT_EQ(reactor->getCellTemperature({9, 0}), 300);
    EXPECT_EQ(reactor->getCellTemperature({-1, 2}), 300);
    EXPECT_FLOAT_EQ(reactor->getCellHeatConductivity({-1, 2}), 0.1f);
    std::vector<uint8_t> state;
    reactor->serializeState(state);
    auto copy = std::make_shared<MNuclearReactor>(world, at);
    copy->deserializeState(state.data(), state.size());
    EXPECT_TRUE(copy->isSwitchedOn());
    EXPECT_EQ(copy->getCellTemperature({3, 4}), 4321);

    // A temperature no reactor reaches: heat arithmetic on it would overflow.
    std::vector<int32_t> temperatures(64, 300);
    temperatures[7] = 2147483647;
    // Both bytes around the temperatures are 1, yet the copy must end up neither switched on nor
    // exploding: one bad temperature discards the whole state. The copy was on and held 4321
    // before, so its old values must give way to the defaults too.
    std::vector<uint8_t> damaged = serialize(uint8_t{1}, temperatures, uint8_t{1});
    copy->deserializeState(damaged.data(), damaged.size());
    EXPECT_FALSE(copy->isSwitchedOn());
    EXPECT_FALSE(copy->isExploding());
    EXPECT_EQ(copy->getSlotTemperatures(), std::vector<int32_t>(64, 300));
    EXPECT_EQ(log.with("temperature").size(), 1u);
    // Heat added at run time stops at the limit instead of wrapping.
    copy->setCellTemperature({0, 0}, MNuclearReactor::temperatureLimit);
    copy->heatCell({0, 0}, 2100);
    EXPECT_EQ(copy->getCellTemperature({0, 0}), MNuclearReactor::temperatureLimit);
    // A heat pass with a cell at the limit must also stay in range; its neighbours at 300 can only
    // draw heat from it.
    copy->updateAll();
    EXPECT_LE(copy->getCellTemperature({0, 0}), MNuclearReactor::temperatureLimit);

    // The chamber, stored apart, brings its components back with it.
    chamber().setStackInSlot(0, ItemStack("main:heatSink", 1));
    std::vector<uint8_t> file;
    reactor->serializeMachineFile(file);
    auto loaded = std::make_shared<MNuclearReactor>(world, at);
    loaded->deserializeMachineFile(file.data(), file.size());
    // An empty cell would give 0.1, so 0.5 proves that the heat sink works as a component again
    // after loading, not just that its stack was stored.
    EXPECT_FLOAT_EQ(loaded->getCellHeatConductivity({0, 0}), 0.5f);
}

TEST_F(NuclearReactorTest, VerbsConfigurationAndConnections) {
    testutil::LogCapture log;
    reactor->onDataInputVerb("TurnOn");
    // The repeat shows that the verb sets the switch rather than toggling it.
    reactor->onDataInputVerb("TurnOn");
    EXPECT_TRUE(reactor->isSwitchedOn());
    // Verbs are case-sensitive: this one is logged as unknown and leaves the switch as it was.
    reactor->onDataInputVerb("turnoff");
    EXPECT_TRUE(reactor->isSwitchedOn());
    EXPECT_EQ(log.with("MNuclearReactor::onDataInputVerb(): received an unknown verb 'turnoff'").size(), 1u);
    reactor->onDataInputVerb("TurnOff");
    EXPECT_FALSE(reactor->isSwitchedOn());

    reactor->setSwitch(true);
    MachineConfig config;
    reactor->saveConfig(config);
    EXPECT_EQ(config.blockName, "main:nuclearReactor");
    EXPECT_EQ(config.displayName, "Nuclear Reactor");
    EXPECT_EQ(config.componentConfigs[""], std::vector<uint8_t>{1});
    auto other = std::make_shared<MNuclearReactor>(world, at + Position(1, 0, 0));
    // This machine is constructed directly instead of through the world's createMachine, so the
    // test sets its block id before loading the configuration.
    other->setBlockId(world.getBlockId("main:nuclearReactor"));
    EXPECT_TRUE(other->loadConfig(config));
    EXPECT_TRUE(other->isSwitchedOn());

    EXPECT_EQ(reactor->getDataInputSide(), Side::Top);
    EXPECT_EQ(reactor->getDataOutputSide(), Side::Top);
    for (Side side : Side::all) {
        EXPECT_FALSE(reactor->canConnectElectricWire(side));
        EXPECT_TRUE(reactor->canDrainEnergyFromSide(side));
        EXPECT_TRUE(reactor->canConnectFluidPipe(side));
        // Pipes connect on every side but only to take fluid out: the reactor accepts no fuel
        // through them, while the release sets no limit of its own.
        EXPECT_EQ(reactor->getMaxFluidToAccept(side, "main:refu"), 0);
        EXPECT_EQ(reactor->getMaxFluidToRelease(side, "main:plutonium"), 2147483647);
    }
    // A belt's stack goes into the chamber as far as it fits.
    ItemStack sinks("main:heatSink", 3);
    // The stack is passed by reference and reduced by what was stored, so an empty stack means all
    // three sinks fitted. The conductivity of the first cell then shows that the chamber's change
    // reached the heat grid.
    reactor->onItemStackEntering(Side::North, sinks);
    EXPECT_TRUE(sinks.isEmpty());
    EXPECT_FLOAT_EQ(reactor->getCellHeatConductivity({0, 0}), 0.5f);
}

} // namespace nuclear_reactor_test
