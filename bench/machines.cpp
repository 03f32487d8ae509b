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
//    furnaces, macerators and combustion generators. Powered machines start
//    with a full store (no wiring: the networks have their benchmark of their
//    own). Goal: at most 200 ns per machine and step.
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
#include "machines/MBeltJunction.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/ElectricComponent.h"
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

// Machines of mixed kinds, placed through their blocks on one layer.
class MixedWorld : public LocalWorld {
public:
    MixedWorld() {
        std::vector<std::string> table = {"main:air"};
        blockRegistry.assignBlockIds(table);
        onBlockTableLoaded(table);
        // Belt loops: 5 by 4 cells, a motor and three junctions each.
        int loops = 5000;
        for (int k = 0; k < loops; ++k) buildLoop(Position((k % 200) * 5, (k / 200) * 4, 0));
        // One machine a cell in rows above the loops.
        const char* kinds[] = {"main:blockBreaker", "main:harvester",     "main:electricLamp", "main:indicatorLights",
                               "main:crate",        "main:incinerator",   "main:dynamo",       "main:blockPlacer",
                               "main:itemDeployer", "main:electricFurnace", "main:macerator",  "main:combustionGenerator"};
        // Shares out of the 80,000 single machines, in the order above.
        const int shares[] = {6000, 6000, 8000, 6000, 4000, 4000, 4000, 4000, 6000, 10000, 10000, 12000};
        int cell = 0;
        for (size_t kind = 0; kind < std::size(kinds); ++kind) {
            int id = getBlockId(kinds[kind]);
            // The item processors are multi-block machines: their blocks want
            // a casing structure, so they stand alone as machines.
            bool alone = std::string(kinds[kind]) == "main:electricFurnace" || std::string(kinds[kind]) == "main:macerator";
            for (int n = 0; n < shares[kind]; ++n, ++cell) {
                Position at(cell % 1000, 100 + cell / 1000, 0);
                if (alone) createMachine(at, id);
                else setBlockAt(at, id, uint8_t(Side::East.asNumber()), true);
            }
        }
        for (const auto& machine : getMachines())
            if (auto* electric = machine->tryGetComponent<ElectricComponent>()) electric->addEnergy(1 << 30);
    }
    ~MixedWorld() override { beginClosing(); }
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override { chunk->markLoadingComplete(); }
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) override { node->markLoaded(); }

    // Items moved by the loops' belts so far.
    uint64_t beltTicks() {
        uint64_t ticks = 0;
        for (const auto& belt : getBeltManager().getBelts()) ticks += belt->tick;
        return ticks;
    }

private:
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

// Seconds per step; the first run warms up and is not counted.
Figure measure(LocalWorld& world) {
    std::vector<double> walls, cpus;
    for (int r = 0; r <= runs; ++r) {
        double cpu0 = cpuSeconds();
        auto wall0 = std::chrono::steady_clock::now();
        for (int s = 0; s < stepsPerRun; ++s) world.update();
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
    blockRegistry.registerAllBlocks();
    blockRegistry.registerBlock<BenchMachineBlock>("bench:machine");
    double ns = 1e9 / machineCount;
    {
        auto world = std::make_unique<BenchWorld>();
        std::printf("One world step of %zu machines with an electric component each, %d runs of %d steps:\n",
                    world->getMachines().size(), runs, stepsPerRun);
        Figure f = measure(*world);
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
    double mixedNs = 0;
    {
        auto world = std::make_unique<MixedWorld>();
        size_t machines = world->getMachines().size();
        double perMachine = 1e9 / static_cast<double>(machines);
        std::printf("One world step of %zu machines of mixed kinds running their own logic, %d runs of %d steps:\n",
                    machines, runs, stepsPerRun);
        uint64_t ticks = world->beltTicks();
        Figure f = measure(*world);
        std::printf("step:                 wall %8.3f ms (%7.3f .. %7.3f)  cpu %8.3f ms (%7.3f .. %7.3f)\n", f.wall * 1e3,
                    f.wallMin * 1e3, f.wallMax * 1e3, f.cpu * 1e3, f.cpuMin * 1e3, f.cpuMax * 1e3);
        std::printf("per machine and step: wall %8.1f ns (%7.1f .. %7.1f)  cpu %8.1f ns (%7.1f .. %7.1f)\n",
                    f.wall * perMachine, f.wallMin * perMachine, f.wallMax * perMachine, f.cpu * perMachine,
                    f.cpuMin * perMachine, f.cpuMax * perMachine);
        std::printf("belt steps moved: %llu\n", static_cast<unsigned long long>(world->beltTicks() - ticks));
        std::printf("goal: at most 200 ns per machine and step -> %s\n", f.wall * perMachine <= 200 ? "met" : "missed");
        mixedNs = f.wall * perMachine;
    }
    itemRegistry.shutdown();
    blockRegistry.shutdown();
    platform::setMillisSource(nullptr);
    std::printf("ratios: ns_per_machine=%.1f\n", mixedNs);
    return 0;
}
