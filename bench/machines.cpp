// One world step of 100,000 machines, each with an electric component, in a
// local world on one core: every machine tops its store up and spends from it,
// the components run their pre- and post-updates, and the world walks its
// machine list. The world's save is held off (its clock stands still) so that
// only the step is timed. Each figure is the median of 7 runs of 100 steps with
// the fastest and slowest run, wall and CPU time; the cost per machine and step
// is the step's time divided by the machines. Goal: at most 100 ns per machine
// and step.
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
Figure measure(BenchWorld& world) {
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
    blockRegistry.shutdown();
    platform::setMillisSource(nullptr);
    return 0;
}
