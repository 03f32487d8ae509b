// The local world's step: an idle step with 8,192 loaded chunks; a step that
// dispatches 100,000 scheduled signals; and the longest step while a
// background save of 2,000 changed chunks commits on the pool (the step
// that starts it hands the chunks to the pool, which encodes them), beside
// the longest of 50 idle steps and the step that starts the save. Figures
// are medians of 7 runs with the fastest and slowest run, wall time, and
// CPU time of the whole process (the pool's threads included). The last line
// holds save_stall, the longest step during the save over the median idle
// step; the step must never wait for the save's encoding, compression or
// disk writes, so what remains is the save's start (staging the small files
// and handing the chunks to the pool).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "World/Chunk.h"
#include "World/LocalWorld.h"
#include "World/WorldView.h"
#include "blocks/BlockRegistry.h"
#include "core/Async.h"
#include "core/Log.h"
#include "platform/Clock.h"
#include "worldgen/GeneratorNode.h"

namespace {

constexpr int runs = 7;

std::atomic<uint64_t> clockMs{1000};
uint64_t benchClock() { return clockMs.load(); }

// Fills the ground below z = 0 with stone and a few cells above with ore.
class BenchGenerator : public WorldGenerator {
public:
    void generateChunk(Chunk& chunk) override {
        if (chunk.getPosition().z < 0) chunk.prefill(1, 0);
        chunk.setBlockAndMeta({1, 2, 3}, 2, 0);
    }
    GeneratorNode getWeatherGenNode() const override { return GeneratorNode(1); }
};

class BenchWorld : public LocalWorld {
public:
    explicit BenchWorld(const std::string& path) {
        store.create(path);
        generator = std::make_unique<BenchGenerator>();
        onBlockTableLoaded({"main:air", "main:air", "main:air"});
    }
};

double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Figure {
    double wall, wallMin, wallMax, cpu;
};

Figure summarize(std::vector<double> walls, std::vector<double> cpus) {
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], walls.front(), walls.back(), cpus[cpus.size() / 2]};
}

void print(const char* what, const Figure& f) {
    std::printf("%-52s %10.3f us (%10.3f .. %10.3f)  cpu %10.3f us\n", what, f.wall * 1e6, f.wallMin * 1e6,
                f.wallMax * 1e6, f.cpu * 1e6);
}

// One step, wall and CPU seconds.
std::pair<double, double> timeStep(LocalWorld& world) {
    double cpu0 = cpuSeconds();
    auto wall0 = std::chrono::steady_clock::now();
    world.update();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count(), cpuSeconds() - cpu0};
}

void awaitReady(World& world, const World::Box& box) {
    for (int z = box.minZ; z < box.maxZ; z += 16)
        for (int y = box.minY; y < box.maxY; y += 16)
            for (int x = box.minX; x < box.maxX; x += 16) {
                std::shared_ptr<Chunk> chunk = world.getChunk({x, y, z});
                while (!chunk->isReady()) std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
}

} // namespace

int main() {
    Log::init("kelmorvane-bench-world.log");
    platform::setMillisSource(benchClock);
    blockRegistry.registerAllBlocks();
    initAsync();
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelmorvane-bench-world";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    double idleMedian = 0;
    {
        BenchWorld world((dir / "world.kelmorvane").string());
        // 32 × 16 × 16 chunks.
        const World::Box box(-256, -128, -128, 256, 128, 128);
        WorldView view(world);
        view.setRetainBox(box, [](Chunk&) {}, [](Chunk&) {});
        awaitReady(world, box);
        std::printf("loaded chunks: %d\n", world.getNumLoadedChunks());

        // Idle steps: 200 per run.
        std::vector<double> walls, cpus;
        for (int r = 0; r < runs; ++r) {
            double wall = 0, cpu = 0;
            for (int k = 0; k < 200; ++k) {
                auto [w, c] = timeStep(world);
                wall += w;
                cpu += c;
            }
            walls.push_back(wall / 200);
            cpus.push_back(cpu / 200);
        }
        Figure idle = summarize(walls, cpus);
        idleMedian = idle.wall;
        print("idle step, 8192 loaded chunks", idle);

        // 100,000 signals due in one step, at distinct cells of loaded chunks.
        walls.clear();
        cpus.clear();
        for (int r = 0; r < runs; ++r) {
            for (int k = 0; k < 100000; ++k)
                world.sendSignal({-256 + (k & 511), -128 + (k >> 9 & 255), (k >> 17) + r}, 1, 1);
            world.update(); // due at the next step
            auto [w, c] = timeStep(world);
            walls.push_back(w);
            cpus.push_back(c);
        }
        print("step dispatching 100,000 signals", summarize(walls, cpus));

        // The longest step while a save of 2,000 changed chunks commits,
        // beside the longest of as many idle steps.
        std::vector<double> stalls, stallCpus, idles, idleCpus, starts, startCpus;
        for (int r = 0; r < runs; ++r) {
            double longestIdle = 0, longestIdleCpu = 0;
            for (int k = 0; k < 50; ++k) {
                auto [w, c] = timeStep(world);
                longestIdle = std::max(longestIdle, w);
                longestIdleCpu = std::max(longestIdleCpu, c);
            }
            idles.push_back(longestIdle);
            idleCpus.push_back(longestIdleCpu);

            for (int k = 0; k < 2000; ++k) {
                World::Position at(-256 + 16 * (k & 31), -128 + 16 * (k >> 5 & 15), -128 + 16 * (k >> 9));
                std::shared_ptr<Chunk> chunk = world.getChunk(at);
                chunk->setBlockAndMeta({r, 0, 0}, 2, static_cast<uint8_t>(k));
                world.markNeedsSaving(chunk);
            }
            clockMs += 2001;
            double longest = 0, longestCpu = 0;
            int steps = 0;
            do {
                auto [w, c] = timeStep(world);
                if (steps == 0) {
                    starts.push_back(w);
                    startCpus.push_back(c);
                }
                longest = std::max(longest, w);
                longestCpu = std::max(longestCpu, c);
                ++steps;
            } while (world.isSaveInProgress() || steps < 50);
            stalls.push_back(longest);
            stallCpus.push_back(longestCpu);
        }
        Figure idleLongest = summarize(idles, idleCpus);
        Figure stall = summarize(stalls, stallCpus);
        print("longest idle step (of 50)", idleLongest);
        print("step that starts the save", summarize(starts, startCpus));
        print("longest step during a save of 2,000 chunks", stall);
        std::printf("longest step during the save / longest idle step: %.2f\n", stall.wall / idleLongest.wall);
        world.beginClosing();
        world.close();
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
        std::printf("ratios: save_stall=%.2f\n", stall.wall / idleMedian);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
