// One world step of 100,000 machines in a local world on one core, twice:
//
// 1. Each machine with an electric component: every machine tops its store up
//    and spends from it, the components run their pre- and post-updates, and
//    the world walks its machine list. Goal: at most 100 ns per machine and
//    step.
// 2. 100,000 machines of mixed kinds placed as a player would (blocks with
//    their machines) and running their own logic: belt loops (a motor and
//    three junctions each, carrying eight items round for ever), block
//    breakers and harvesters, electric lamps, indicator lights, crates,
//    incinerators, dynamos, block placers and item deployers, electric
//    furnaces and macerators smelting and grinding ore, combustion
//    generators burning petrol, accumulators, barrels feeding fluid
//    dispensers, compost bins, grinding bowls pressed every step, chemical
//    reactors mixing dyes and engineering tables crafting. Powered machines
//    start with a full store or a cheat battery (no wiring: the networks have
//    their benchmark of their own); a barrel's pipe to its dispenser is
//    carried by the benchmark between steps, inside the timing. Goal: at most
//    200 ns per machine and step.
//
// The world's save is held off (its clock stands still) so that only the step
// is timed. Each figure is the median of 7 runs of 100 steps with the fastest
// and slowest run, wall and CPU time; the cost per machine and step is the
// step's time divided by the machines. The last line gives the mixed world's
// median wall time per machine and step.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "World/Chunk.h"
#include "World/LocalWorld.h"
#include "World/WorldGridNode.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/IMachineBlock.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"
#include "World/Belt.h"
#include "World/BeltManager.h"
#include "items/ItemRegistry.h"
#include "items/ItemStack.h"
#include "content/ChemicalReactionRegistry.h"
#include "content/FluidRegistry.h"
#include "content/FuelRuleRegistry.h"
#include "content/ItemRecipeRegistry.h"
#include "content/MaceratorRuleRegistry.h"
#include "content/SmeltingRuleRegistry.h"
#include "items/ItemStore.h"
#include "machines/MBarrel.h"
#include "machines/MBeltJunction.h"
#include "machines/MChemicalReactor.h"
#include "machines/MCombustionGenerator.h"
#include "machines/MEngineeringTable.h"
#include "machines/MFluidDispenser.h"
#include "machines/MGrindingBowl.h"
#include "machines/MItemProcessor.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "platform/Clock.h"

namespace {

constexpr int runs = 7;
constexpr int stepsPerRun = 100;
constexpr int machineCount = 100000;

// Draws 5 energy units a step from a store it refills to 100 by 10 a step.
class BenchMachine : public Machine, public IElectricMachine {
public:
    BenchMachine(LocalWorld& world, const Position& position)
        : Machine(world, position), electric(attach<ElectricComponent>()) {}
    bool canConnectElectricWire(Side side) override { return side == Side::Bottom; }
    void update() override {
        electric.rechargeBy(10, 100);
        if (electric.tryConsume(5)) ++worked;
    }
    void serializeState(std::vector<uint8_t>&) override {}
    void deserializeState(const uint8_t*, size_t) override {}

    ElectricComponent& electric;
    uint64_t worked = 0;
};

class BenchMachineBlock : public Block, public IMachineBlock {
public:
    BenchMachineBlock(const std::string& name) : Block(name, "Bench machine", 1.0f) {}
    void loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) override {}
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0; }
    bool isFullyOpaque() override { return true; }
    std::shared_ptr<Machine> initMachine(LocalWorld& world, const Machine::Position& position) override {
        return std::make_shared<BenchMachine>(world, position);
    }
};

// A local world without a store: its chunks and grid nodes count as loaded
// (empty) at once, so that every machine is ready at the first step.
class BenchWorld : public LocalWorld {
public:
    BenchWorld() {
        onBlockTableLoaded({"main:air", "bench:machine"});
        // 1,000 by 100 machines side by side on one layer.
        for (int y = 0; y < machineCount / 1000; ++y)
            for (int x = 0; x < 1000; ++x) createMachine(Position(x, y, 0), 1);
    }
    ~BenchWorld() override { beginClosing(); }
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override { chunk->markLoadingComplete(); }
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) override { node->markLoaded(); }
};

// Machines of mixed kinds, placed through their blocks on one layer, each
// given what it needs to keep working: processors an input and a cheat
// battery, generators a petrol cheat capsule and a black hole battery to
// charge, accumulators a cheat battery to draw from and a black hole battery
// to feed, reactors coils and dyes to mix, engineering tables a recipe with
// its inputs, compost bins food, grinding bowls wheat. Barrels refill from
// cheat capsules and feed fluid dispensers in pairs that pour water and oil
// in turn into the cell between them.
class MixedWorld : public LocalWorld {
public:
    MixedWorld() {
        std::vector<std::string> table = {"main:air"};
        blockRegistry.assignBlockIds(table);
        onBlockTableLoaded(table);
        // Belt loops: 5 by 4 cells, a motor and three junctions each.
        int loops = 5000;
        for (int k = 0; k < loops; ++k) buildLoop(Position((k % 200) * 5, (k / 200) * 4, 0));
        // Fluid cells: barrel, dispenser, cell, dispenser, barrel in a row,
        // 1,000 of them in rows two apart with stone around the cells.
        int cells = 1000;
        for (int k = 0; k < cells; ++k) buildFluidCell(Position((k % 200) * 5, 100 + (k / 200) * 2, 0));
        // One machine a cell in the rows above.
        struct Share {
            const char* kind;
            int count;
        };
        const Share shares[] = {
            {"main:blockBreaker", 5000},    {"main:harvester", 5000},       {"main:blockPlacer", 3000},
            {"main:itemDeployer", 5000},    {"main:electricLamp", 6000},    {"main:indicatorLights", 5000},
            {"main:crate", 3000},           {"main:incinerator", 3000},     {"main:dynamo", 3000},
            {"main:electricFurnace", 8000}, {"main:macerator", 8000},       {"main:combustionGenerator", 8000},
            {"main:accumulator", 4000},     {"main:compostBin", 3000},      {"main:grindingBowl", 2000},
            {"main:chemicalReactor", 2000}, {"main:engineeringTable", 3000},
        };
        int cell = 0;
        for (const Share& share : shares) {
            int id = getBlockId(share.kind);
            std::string kind = share.kind;
            // The multi-block machines' blocks want a casing structure, so
            // they stand alone as machines.
            bool alone = kind == "main:electricFurnace" || kind == "main:macerator" || kind == "main:chemicalReactor";
            // The machines that act on a neighbouring cell stand with an
            // empty cell on each side, so that none takes another apart.
            bool spaced = kind == "main:blockBreaker" || kind == "main:harvester" || kind == "main:blockPlacer" ||
                          kind == "main:itemDeployer";
            for (int n = 0; n < share.count; ++n, cell += spaced ? 2 : 1) {
                Position at(cell % 1000, 120 + cell / 1000, 0);
                if (alone) createMachine(at, id);
                else setBlockAt(at, id, uint8_t(Side::East.asNumber()), true);
                feed(kind, *getMachine(at));
            }
        }
    }
    ~MixedWorld() override { beginClosing(); }
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override { chunk->markLoadingComplete(); }
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) override { node->markLoaded(); }

    // What the players and pipes do between two steps: one press on each
    // grinding bowl, and each barrel's pipe carrying to its dispenser what
    // the dispenser takes.
    void betweenSteps() {
        for (MGrindingBowl* bowl : bowls) bowl->grind();
        for (const Pipe& pipe : pipes) {
            FluidComponent& from = pipe.barrel->getComponent<FluidComponent>();
            FluidComponent& into = pipe.dispenser->getComponent<FluidComponent>();
            int drawn = from.pullFluid(Side::Top, pipe.fluid, 256);
            int taken = into.pushFluid(pipe.dispenser->getInputSide(), pipe.fluid, drawn);
            if (taken < drawn) from.pushFluid(Side::Top, pipe.fluid, drawn - taken);
            piped += static_cast<uint64_t>(taken);
        }
    }

    // Items moved by the loops' belts so far.
    uint64_t beltTicks() {
        uint64_t ticks = 0;
        for (const auto& belt : getBeltManager().getBelts()) ticks += belt->tick;
        return ticks;
    }
    // Fluid carried to the dispensers, all of which they poured.
    uint64_t piped = 0;
    // Work done so far: items made by processors and tables, flour ground,
    // reactors hot, generators burning.
    struct Work {
        uint64_t processed = 0, crafted = 0, ground = 0, hotReactors = 0, burning = 0;
    };
    Work work() {
        Work w;
        for (const auto& machine : getMachines()) {
            Machine& m = *machine;
            if (auto* processor = dynamic_cast<MItemProcessor*>(&m))
                w.processed += uint64_t(store(*processor, "output").getStackInSlot(0).getStackSize());
            else if (auto* table = dynamic_cast<MEngineeringTable*>(&m))
                w.crafted += uint64_t(store(*table, "output").countItems(table->getOutputStack()));
            else if (auto* bowl = dynamic_cast<MGrindingBowl*>(&m))
                w.ground += uint64_t(bowl->outputSlot().getStackSize());
            else if (auto* reactor = dynamic_cast<MChemicalReactor*>(&m))
                w.hotReactors += reactor->getTemperature() > 450;
            else if (dynamic_cast<MCombustionGenerator*>(&m))
                w.burning += (getBlockMeta(m.getPosition()).value_or(0) & 4) != 0;
        }
        return w;
    }

private:
    struct Pipe {
        MBarrel* barrel;
        MFluidDispenser* dispenser;
        std::string fluid;
    };

    static ItemStore& store(Machine& machine, const char* name) {
        return machine.getComponent<ItemStorageComponent>().container.store(name);
    }
    static void fill(Machine& machine, const char* name, int slot, const ItemStack& stack) {
        store(machine, name).setStackInSlot(slot, stack);
    }
    static ItemStack blockItem(const char* name, int count) {
        return blockRegistry.getBlockByName(name).toItemStack(count);
    }
    // A recipe with two inputs of different kinds.
    static uint32_t tableRecipe() {
        for (uint32_t id = 0; id < static_cast<uint32_t>(itemRecipeRegistry.getTotalRecipes()); ++id) {
            const ItemRecipe::Identity& recipe = itemRecipeRegistry.getRecipeByID(id)->identity;
            if (recipe.inputs.size() == 2 && !recipe.inputs[0].canMergeFrom(recipe.inputs[1]) &&
                recipe.output.getMaxStackSize() > 1)
                return id;
        }
        return 0;
    }

    void feed(const std::string& kind, Machine& machine) {
        if (auto* electric = machine.tryGetComponent<ElectricComponent>())
            if (kind != "main:combustionGenerator" && kind != "main:accumulator") electric->addEnergy(1 << 30);
        if (kind == "main:electricFurnace" || kind == "main:macerator") {
            fill(machine, "input", 0, blockItem("main:ironOre", 256));
            fill(machine, "recharge", 0, ItemStack("main:cheatBattery", 1));
        } else if (kind == "main:combustionGenerator") {
            static_cast<MCombustionGenerator&>(machine).setSwitch(true);
            fill(machine, "supply", 0, ItemStack("main:petrolCheatCapsule", 1));
            fill(machine, "drain", 0, ItemStack("main:blackHoleBattery", 1));
        } else if (kind == "main:accumulator") {
            fill(machine, "supply", 0, ItemStack("main:cheatBattery", 1));
            fill(machine, "drain", 0, ItemStack("main:blackHoleBattery", 1));
        } else if (kind == "main:compostBin") {
            fill(machine, "supply", 0, ItemStack("main:cookedMushroom", 64));
        } else if (kind == "main:grindingBowl") {
            fill(machine, "input", 0, ItemStack("main:wheat", 256));
            bowls.push_back(&static_cast<MGrindingBowl&>(machine));
        } else if (kind == "main:chemicalReactor") {
            auto& reactor = static_cast<MChemicalReactor&>(machine);
            reactor.setSwitch(true);
            // A coil on a cheat battery holds the reactor near 500 K, where
            // the dye mixes run every 15 steps.
            const ItemStack chamber[] = {ItemStack("main:coil", 1), ItemStack("main:cheatBattery", 1),
                                         ItemStack("main:greenDye", 256), ItemStack("main:whiteDye", 256),
                                         ItemStack("main:blackDye", 256)};
            int slot = 0;
            for (const ItemStack& stack : chamber) fill(reactor, "chamber", slot++, stack);
        } else if (kind == "main:engineeringTable") {
            auto& table = static_cast<MEngineeringTable&>(machine);
            static const uint32_t recipe = tableRecipe();
            table.setRecipe(recipe);
            table.setSwitch(true);
            fill(table, "recharge", 0, ItemStack("main:cheatBattery", 1));
            const ItemRecipe::Identity& identity = itemRecipeRegistry.getRecipeByID(recipe)->identity;
            for (int slot = 0; slot < 18; ++slot) {
                ItemStack input = identity.inputs[static_cast<size_t>(slot) % identity.inputs.size()];
                input.setStackSize(input.getMaxStackSize());
                fill(table, "input", slot, input);
            }
        }
    }

    void put(const Position& at, const char* name, Side side) {
        setBlockAt(at, getBlockId(name), uint8_t(side.asNumber()), true);
    }
    Position at(const Position& origin, int dx, int dy) const {
        return Position(origin.x + dx, origin.y + dy, origin.z);
    }
    // A motor at the corner drives a belt East into a junction that turns it
    // North, one that turns it West and one that turns it South, back into
    // the motor; eight items ride it.
    void buildLoop(const Position& o) {
        for (int x = 1; x <= 3; ++x) put(at(o, x, 0), "main:conveyorBelt", Side::East);
        for (int y = 1; y <= 2; ++y) put(at(o, 4, y), "main:conveyorBelt", Side::North);
        for (int x = 3; x >= 1; --x) put(at(o, x, 3), "main:conveyorBelt", Side::West);
        for (int y = 2; y >= 1; --y) put(at(o, 0, y), "main:conveyorBelt", Side::South);
        put(o, "main:beltMotor", Side::East);
        getMachine(o)->getComponent<ElectricComponent>().addEnergy(1 << 30);
        struct Turn {
            int dx, dy;
            Side input;
            MBeltJunction::OutputBelt output;
        };
        const Turn turns[] = {{4, 0, Side::West, MBeltJunction::OutputBelt::Positive},
                              {4, 3, Side::South, MBeltJunction::OutputBelt::Negative},
                              {0, 3, Side::East, MBeltJunction::OutputBelt::Negative}};
        for (const Turn& turn : turns) {
            put(at(o, turn.dx, turn.dy), "main:beltJunction", turn.input);
            auto junction = std::dynamic_pointer_cast<MBeltJunction>(getMachine(at(o, turn.dx, turn.dy)));
            junction->addRule();
            junction->setRuleOutputBelt(0, turn.output);
            std::shared_ptr<Belt> out =
                junction->getComponent<BeltComponent>().getOutputBelt(junction->getOutputSideFor(turn.output));
            ItemStack items("main:stick", 2);
            out->tryInsertAt(4, items);
            out->tryInsertAt(12, items);
        }
        std::shared_ptr<Belt> first = getMachine(o)->getComponent<BeltComponent>().getOutputBelt(Side::East);
        ItemStack items("main:stick", 2);
        first->tryInsertAt(4, items);
        first->tryInsertAt(20, items);
    }
    // A water barrel and its dispenser pouring East, the cell walled in with
    // stone, and an oil barrel with its dispenser pouring West into it.
    void buildFluidCell(const Position& o) {
        Position cell = at(o, 2, 0);
        int stone = getBlockId("main:stone");
        for (int dy : {-1, 1}) setBlockAt(at(o, 2, dy), stone, 0, true);
        for (int dz : {-1, 1}) setBlockAt(Position(cell.x, cell.y, cell.z + dz), stone, 0, true);
        struct Half {
            int barrelDx, dispenserDx;
            const char* barrel;
            const char* capsule;
            const char* fluid;
            Side pours;
        };
        const Half halves[] = {{0, 1, "main:woodenBarrel", "main:waterCheatCapsule", "main:water", Side::East},
                               {4, 3, "main:steelBarrel", "main:oilCheatCapsule", "main:oil", Side::West}};
        for (const Half& half : halves) {
            put(at(o, half.barrelDx, 0), half.barrel, Side::West);
            put(at(o, half.dispenserDx, 0), "main:fluidDispenser", half.pours);
            auto* barrel = static_cast<MBarrel*>(getMachine(at(o, half.barrelDx, 0)).get());
            fill(*barrel, "supply", 0, ItemStack(half.capsule, 1));
            pipes.push_back({barrel, static_cast<MFluidDispenser*>(getMachine(at(o, half.dispenserDx, 0)).get()),
                             half.fluid});
        }
    }

    std::vector<MGrindingBowl*> bowls;
    std::vector<Pipe> pipes;
};

uint64_t frozenClock() {
    return 0;
}

double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Figure {
    double wall, wallMin, wallMax, cpu, cpuMin, cpuMax;
};

// Seconds per step; the first run warms up and is not counted. `between`
// runs after every step, inside the timing.
template <typename Between>
Figure measure(LocalWorld& world, Between between) {
    std::vector<double> walls, cpus;
    for (int r = 0; r <= runs; ++r) {
        double cpu0 = cpuSeconds();
        auto wall0 = std::chrono::steady_clock::now();
        for (int s = 0; s < stepsPerRun; ++s) {
            world.update();
            between();
        }
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        double cpu = cpuSeconds() - cpu0;
        if (r == 0) continue;
        walls.push_back(wall / stepsPerRun);
        cpus.push_back(cpu / stepsPerRun);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], walls.front(), walls.back(), cpus[cpus.size() / 2], cpus.front(), cpus.back()};
}

} // namespace

int main() {
    platform::setMillisSource(frozenClock);
    // Fluids come first: the fluid blocks name them.
    fluidRegistry.registerAllFluids();
    blockRegistry.registerAllBlocks();
    blockRegistry.registerBlock<BenchMachineBlock>("bench:machine");
    double ns = 1e9 / machineCount;
    {
        auto world = std::make_unique<BenchWorld>();
        std::printf("One world step of %zu machines with an electric component each, %d runs of %d steps:\n",
                    world->getMachines().size(), runs, stepsPerRun);
        Figure f = measure(*world, [] {});
        std::printf("step:                 wall %8.3f ms (%7.3f .. %7.3f)  cpu %8.3f ms (%7.3f .. %7.3f)\n", f.wall * 1e3,
                    f.wallMin * 1e3, f.wallMax * 1e3, f.cpu * 1e3, f.cpuMin * 1e3, f.cpuMax * 1e3);
        std::printf("per machine and step: wall %8.1f ns (%7.1f .. %7.1f)  cpu %8.1f ns (%7.1f .. %7.1f)\n",
                    f.wall * ns, f.wallMin * ns, f.wallMax * ns, f.cpu * ns, f.cpuMin * ns, f.cpuMax * ns);
        std::printf("goal: at most 100 ns per machine and step -> %s\n", f.wall * ns <= 100 ? "met" : "missed");
        uint64_t worked = 0;
        for (const auto& machine : world->getMachines()) worked += static_cast<BenchMachine&>(*machine).worked;
        if (worked == 0) std::printf("(no machine worked)\n");
    }
    itemRegistry.registerAllItems();
    itemRecipeRegistry.registerAllRecipes();
    fuelRuleRegistry.registerAllRules();
    smeltingRuleRegistry.registerAllRules();
    chemicalReactionRegistry.init();
    maceratorRuleRegistry.registerAllRules();
    double mixedNs = 0;
    {
        auto world = std::make_unique<MixedWorld>();
        size_t machines = world->getMachines().size();
        double perMachine = 1e9 / static_cast<double>(machines);
        std::printf("One world step of %zu machines of mixed kinds running their own logic, %d runs of %d steps:\n",
                    machines, runs, stepsPerRun);
        uint64_t ticks = world->beltTicks();
        MixedWorld::Work before = world->work();
        MixedWorld& mixed = *world;
        Figure f = measure(*world, [&mixed] { mixed.betweenSteps(); });
        std::printf("step:                 wall %8.3f ms (%7.3f .. %7.3f)  cpu %8.3f ms (%7.3f .. %7.3f)\n", f.wall * 1e3,
                    f.wallMin * 1e3, f.wallMax * 1e3, f.cpu * 1e3, f.cpuMin * 1e3, f.cpuMax * 1e3);
        std::printf("per machine and step: wall %8.1f ns (%7.1f .. %7.1f)  cpu %8.1f ns (%7.1f .. %7.1f)\n",
                    f.wall * perMachine, f.wallMin * perMachine, f.wallMax * perMachine, f.cpu * perMachine,
                    f.cpuMin * perMachine, f.cpuMax * perMachine);
        MixedWorld::Work after = world->work();
        auto moved = [](uint64_t a, uint64_t b) { return static_cast<unsigned long long>(b - a); };
        std::printf("belt steps moved: %llu, items processed: %llu, crafted: %llu, ground: %llu, fluid poured: %llu, "
                    "reactors hot: %llu, generators burning: %llu\n",
                    moved(ticks, world->beltTicks()), moved(before.processed, after.processed),
                    moved(before.crafted, after.crafted), moved(before.ground, after.ground), moved(0, world->piped),
                    static_cast<unsigned long long>(after.hotReactors), static_cast<unsigned long long>(after.burning));
        if (world->getMachines().size() != machines)
            std::printf("(the machines went from %zu to %zu)\n", machines, world->getMachines().size());
        std::printf("goal: at most 200 ns per machine and step -> %s\n", f.wall * perMachine <= 200 ? "met" : "missed");
        mixedNs = f.wall * perMachine;
    }
    maceratorRuleRegistry.shutdown();
    chemicalReactionRegistry.shutdown();
    smeltingRuleRegistry.shutdown();
    fuelRuleRegistry.shutdown();
    itemRecipeRegistry.shutdown();
    itemRegistry.shutdown();
    blockRegistry.shutdown();
    fluidRegistry.shutdown();
    platform::setMillisSource(nullptr);
    std::printf("ratios: ns_per_machine=%.1f\n", mixedNs);
    return 0;
}
