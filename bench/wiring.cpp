// The electric wiring of a local world on one core: a run of 10,000 wire
// blocks along x through the middle of its chunks (y = z = 8, so that only
// the chunks' x faces are crossed) with 1,000 machines beside it
// (generators and consumers in turn, one every ten cells), all on one
// network that spans three level-2 grid nodes. Two costs are timed:
// - reroute: one block change that splits the network (a wire in the middle
//   broken) with the step that reroutes it, and the change that joins it
//   again (the wire placed back) with its step; the figure is the mean of
//   the two;
// - step: one world step with every link active (each consumer draws from
//   its network, each generator refills), per machine, once the consumers'
//   stores have filled.
// Shown on its own, and no longer part of the reroute: writing the stored
// states of the grid nodes on the changed cell's path (the lists of all the
// levels, each holding a connection between every pair of machines it
// reaches), which the next save does for the states the reroutes left.
// Each figure is the median of 5 runs with the fastest and slowest run, wall
// and CPU time. The world's save is held off (its clock stands still). Goals:
// reroute at most 5 ms, step at most 0.2 us per machine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "World/Chunk.h"
#include "World/ElectricLink.h"
#include "World/ElectricWiring.h"
#include "World/LocalWorld.h"
#include "World/WorldComponentRegistry.h"
#include "World/WorldGridNode.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/IMachineBlock.h"
#include "core/Async.h"
#include "core/Log.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"
#include "machines/components/ElectricComponent.h"
#include "platform/Clock.h"
#include "support/QuickRun.h"

namespace {

const int runs = benchutil::runsOf(5);
constexpr int wireCount = 10000;
constexpr int machineCount = 1000;
constexpr int stepsPerRun = 50;

// Stands North of the run and joins it through its South side.
class BenchMachine : public Machine, public IElectricMachine {
public:
    BenchMachine(LocalWorld& world, const Position& position, bool generator)
        : Machine(world, position), electric(attach<ElectricComponent>()), generator(generator) {}
    bool canConnectElectricWire(Side side) override { return side == Side::South; }
    bool canDrainEnergyFromSide(Side side) override { return generator && side == Side::South; }
    void update() override {
        if (generator) {
            electric.rechargeBy(10, 1000);
            return;
        }
        electric.rechargeFrom(Side::South, 1000);
        if (electric.tryConsume(5)) ++worked;
    }
    void serializeState(std::vector<uint8_t>&) override {}
    void deserializeState(const uint8_t*, size_t) override {}

    ElectricComponent& electric;
    bool generator;
    uint64_t worked = 0;
};

class BenchMachineBlock : public Block, public IMachineBlock {
public:
    BenchMachineBlock(const std::string& name, bool generator)
        : Block(name, "Bench machine", 1.0f), generator(generator) {}
    void loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) override {}
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0; }
    bool isFullyOpaque() override { return true; }
    std::shared_ptr<Machine> initMachine(LocalWorld& world, const Machine::Position& position) override {
        return std::make_shared<BenchMachine>(world, position, generator);
    }
    bool generator;
};

// A local world over a scratch store whose chunks are empty and ready at
// once and whose grid nodes load their (empty) components on the spot.
class BenchWorld : public LocalWorld {
public:
    explicit BenchWorld(const std::string& path) {
        store.create(path);
        onBlockTableLoaded({"main:air", "main:copperWire", "bench:generator", "bench:consumer"});
        for (int x = 0; x < wireCount; x += 16) held.push_back(requestChunk(Position(x, 0, 0)));
        for (int x = 0; x < wireCount; ++x) setBlockAt(Position(x, 8, 8), 1, 0, true);
        for (int k = 0; k < machineCount; ++k) setBlockAt(Position(k * 10 + 5, 9, 8), 2 + (k & 1), 0, true);
        // Ports registered, every level rerouted, the links built.
        for (int s = 0; s < 3; ++s) update();
    }
    ~BenchWorld() override {
        held.clear();
        beginClosing();
    }
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override { chunk->markLoadingComplete(); }
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) override {
        node->loadComponents(store);
        node->markLoaded();
    }

private:
    std::vector<ChunkHandle> held;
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

Figure figureOf(std::vector<double> walls, std::vector<double> cpus) {
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], walls.front(), walls.back(), cpus[cpus.size() / 2], cpus.front(), cpus.back()};
}

// Seconds of `work`, once per run after one warm-up.
template <typename Work>
Figure measure(Work work, double divisor) {
    std::vector<double> walls, cpus;
    for (int r = 0; r <= runs; ++r) {
        double cpu0 = cpuSeconds();
        auto wall0 = std::chrono::steady_clock::now();
        work();
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        double cpu = cpuSeconds() - cpu0;
        if (r == 0) continue;
        walls.push_back(wall / divisor);
        cpus.push_back(cpu / divisor);
    }
    return figureOf(walls, cpus);
}

void print(const char* what, const Figure& f, double scale, const char* unit) {
    std::printf("%-28s wall %9.3f %s (%8.3f .. %8.3f)  cpu %9.3f %s (%8.3f .. %8.3f)\n", what, f.wall * scale, unit,
                f.wallMin * scale, f.wallMax * scale, f.cpu * scale, unit, f.cpuMin * scale, f.cpuMax * scale);
}

} // namespace

int main() {
    platform::setMillisSource(frozenClock);
    std::filesystem::path scratch = std::filesystem::temp_directory_path() / "kelmorvane-bench-wiring";
    std::filesystem::create_directories(scratch);
    Log::init((scratch / "bench.log").string());
    initAsync();
    blockRegistry.registerAllBlocks();
    blockRegistry.registerBlock<BenchMachineBlock>("bench:generator", true);
    blockRegistry.registerBlock<BenchMachineBlock>("bench:consumer", false);
    worldComponentRegistry.registerAllComponents();
    std::filesystem::remove(scratch / "world.kelmorvane");
    {
        auto world = std::make_unique<BenchWorld>((scratch / "world.kelmorvane").string());
        const auto& machines = world->getMachines();
        // Every consumer must see all the generators before anything is timed.
        auto& first = static_cast<BenchMachine&>(*machines[1]);
        size_t reached = ElectricLink::get(first, Side::South)->getEndpoints().size();
        std::printf("A run of %d wires with %zu machines; the first consumer reaches %zu generators.\n", wireCount,
                    machines.size(), reached);
        if (reached != machineCount / 2) std::printf("(the network is not whole)\n");

        const Machine::Position middle(wireCount / 2 + 3, 8, 8);
        bool whole = true;
        Figure reroute = measure(
            [&] {
                world->setBlockAt(middle, 0, 0, true);
                world->update();
                if (ElectricLink::get(first, Side::South)->getEndpoints().size() >= reached) whole = false;
                world->setBlockAt(middle, 1, 0, true);
                world->update();
                if (ElectricLink::get(first, Side::South)->getEndpoints().size() != reached) whole = false;
            },
            2);
        if (!whole) std::printf("(a split or join was not seen by the links)\n");
        // The consumers fill their stores first; the steps timed are those
        // of a network in balance, where each draw is met by the nearest
        // generators.
        for (int s = 0; s < 500; ++s) world->update();
        Figure step = measure(
            [&] {
                for (int s = 0; s < stepsPerRun; ++s) world->update();
            },
            stepsPerRun);
        // The states the reroutes above wrote, written again into buffers
        // kept between runs, as the save plan keeps a file's buffer.
        size_t stateBytes = 0;
        std::vector<std::vector<uint8_t>> buffers(WorldGridNode::rootLevel + 1);
        Figure states = measure(
            [&] {
                stateBytes = 0;
                for (std::shared_ptr<WorldGridNode> node = world->getRootNode(); node && node->getLevel() > 0;
                     node = node->walkDown(*world, middle, false)) {
                    std::vector<uint8_t>& bytes = buffers[node->getLevel()];
                    bytes.clear();
                    node->getComponent<ElectricWiring>()->serializeState(bytes);
                    stateBytes += bytes.size();
                }
            },
            1);
        print("reroute (split or join):", reroute, 1e3, "ms");
        std::printf("  of which writing the states (%.1f MB):\n", static_cast<double>(stateBytes) / 1e6);
        print("  states:", states, 1e3, "ms");
        print("step:", step, 1e3, "ms");
        double perMachine = 1e6 / static_cast<double>(machines.size());
        print("step per machine:", step, perMachine, "us");
        uint64_t worked = 0;
        for (const auto& machine : machines) worked += static_cast<BenchMachine&>(*machine).worked;
        if (worked == 0) std::printf("(no consumer worked)\n");
        std::printf("goals: reroute at most 5 ms -> %s; step at most 0.2 us per machine -> %s\n",
                    reroute.wall * 1e3 <= 5 ? "met" : "missed", step.wall * perMachine <= 0.2 ? "met" : "missed");
        std::printf("ratios: reroute_ms=%.3f step_us_per_machine=%.4f\n", reroute.wall * 1e3, step.wall * perMachine);
    }
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    worldComponentRegistry.shutdown();
    blockRegistry.shutdown();
    platform::setMillisSource(nullptr);
    std::filesystem::remove_all(scratch);
    return 0;
}
