// The local world's step: an idle step with 8,192 loaded chunks; a step that
// dispatches 100,000 scheduled signals; and the steps taken while a background
// save of 2,000 changed chunks runs on the pool, beside idle steps. Figures
// are medians of 7 runs with the fastest and slowest run, wall time, and CPU
// time of the whole process (the pool's threads included).
//
// For the save, steps are taken a millisecond apart as the game takes them
// (at a sixteenth of its period, so that a save spans several), and the idle
// steps it is set beside are taken the same way: back to back, tens of
// thousands of 0.1 us steps would fit in one save and its longest would be
// whatever interrupt hit one of them. Printed apart: the step that starts the
// save (it stages the small files and hands the chunks to the pool; most of
// it is waking a sleeping pool thread), the typical and the longest step
// while the save runs, and the longest of as many idle steps taken right
// after it. They are not divided by one another: a longest step over a
// typical one of a fraction of a microsecond says nothing.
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
#include "support/QuickRun.h"

namespace {

const int runs = benchutil::runsOf(7);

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
        print("idle step, 8192 loaded chunks, back to back", idle);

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

        // A save of 2,000 changed chunks with steps a millisecond apart until
        // it has finished, then as many idle steps at the same pace.
        std::vector<double> paced, pacedCpus, idles, idleCpus, starts, startCpus, stalls, stallCpus, typical, typicalCpus, counts;
        auto next = std::chrono::steady_clock::now();
        auto pacedStep = [&] {
            // A step that falls behind the pace is not followed by a burst.
            next = std::max(next, std::chrono::steady_clock::now()) + std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
            return timeStep(world);
        };
        for (int r = 0; r < runs; ++r) {
            for (int k = 0; k < 2000; ++k) {
                World::Position at(-256 + 16 * (k & 31), -128 + 16 * (k >> 5 & 15), -128 + 16 * (k >> 9));
                std::shared_ptr<Chunk> chunk = world.getChunk(at);
                chunk->setBlockAndMeta({r, 0, 0}, 2, static_cast<uint8_t>(k));
                world.markNeedsSaving(chunk);
            }
            clockMs += 2001;
            uint64_t saves = world.getSavesStarted();
            auto [w, c] = pacedStep();
            if (world.getSavesStarted() != saves + 1) {
                std::fprintf(stderr, "the save did not start\n");
                return 1;
            }
            starts.push_back(w);
            startCpus.push_back(c);
            std::vector<double> ws, cs;
            while (world.isSaveInProgress()) {
                auto [sw, sc] = pacedStep();
                ws.push_back(sw);
                cs.push_back(sc);
            }
            if (ws.empty()) {
                ws.push_back(0);
                cs.push_back(0);
            }
            Figure during = summarize(ws, cs);
            stalls.push_back(during.wallMax);
            stallCpus.push_back(*std::max_element(cs.begin(), cs.end()));
            typical.push_back(during.wall);
            typicalCpus.push_back(during.cpu);
            counts.push_back(static_cast<double>(ws.size()));

            std::vector<double> iw, ic;
            for (size_t k = 0; k < ws.size(); ++k) {
                auto [w, c] = pacedStep();
                iw.push_back(w);
                ic.push_back(c);
            }
            Figure idle = summarize(iw, ic);
            paced.push_back(idle.wall);
            pacedCpus.push_back(idle.cpu);
            idles.push_back(idle.wallMax);
            idleCpus.push_back(*std::max_element(ic.begin(), ic.end()));
        }
        std::sort(counts.begin(), counts.end());
        std::printf("steps while the save of 2,000 chunks runs: %.0f (%.0f .. %.0f)\n", counts[counts.size() / 2],
                    counts.front(), counts.back());
        print("step that starts the save", summarize(starts, startCpus));
        print("step while the save runs", summarize(typical, typicalCpus));
        print("longest step while the save runs", summarize(stalls, stallCpus));
        print("idle step, a millisecond apart", summarize(paced, pacedCpus));
        print("longest of as many idle steps, a millisecond apart", summarize(idles, idleCpus));
        world.beginClosing();
        world.close();
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    }
    std::filesystem::remove_all(dir);
    blockRegistry.shutdown();
    return 0;
}
