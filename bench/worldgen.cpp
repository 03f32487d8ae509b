// World generation speed: flat and survival chunks of 16 × 16 × 16 blocks
// generated per second on one thread and on every hardware thread (each run
// with a fresh generator, so its caches start empty and their computation is
// counted), the height computation of the terrain dump (16384 × 4096
// columns, the 1024 grids of 256 × 256 columns on every hardware thread), and
// the process's peak resident memory after generating every chunk of a
// 2048 × 2048 × 256 block area. Chunks are made, generated and dropped, not
// saved. Figures are medians of 5 runs with the fastest and slowest run, wall
// and CPU time. Survival generation is also timed without its decorations
// stage, to show what the decorations cost, the two taking turns run by run. The last line holds the ratios
// that have goals.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "World/Chunk.h"
#include "World/World.h"
#include "blocks/BlockRegistry.h"
#include "platform/CpuCount.h"
#include "support/TableWorld.h"
#include "worldgen/FlatWorldGenerator.h"
#include "worldgen/MantleGenerator.h"
#include "worldgen/SurvivalWorldGenerator.h"
#include "worldgen/TerrainGenerator.h"
#include "worldgen/TunnelGenerator.h"
#include "worldgen/UndergroundGenerator.h"

namespace {

constexpr int runs = 5;
constexpr uint64_t seed = 0x5EED2026;

double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A box of chunks, in chunk units from a chunk origin.
struct Area {
    int x0, y0, z0; // origin of the first chunk, in blocks
    int nx, ny, nz; // chunks along each axis
    size_t count() const { return size_t(nx) * ny * nz; }
};

struct Run {
    double wall, cpu;
};

// Runs body(worker) on `threads` threads at once and times the whole.
Run timeThreads(int threads, const std::function<void()>& body) {
    double cpu0 = cpuSeconds(), wall0 = wallSeconds();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(body);
    for (auto& thread : pool) thread.join();
    return {wallSeconds() - wall0, cpuSeconds() - cpu0};
}

// Generates every chunk of the area, handed out one at a time in column
// order (z fastest).
Run generateArea(WorldGenerator& generator, const Area& area, int threads) {
    std::atomic<size_t> next{0};
    size_t count = area.count();
    return timeThreads(threads, [&] {
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            int z = static_cast<int>(i % area.nz);
            int y = static_cast<int>(i / area.nz % area.ny);
            int x = static_cast<int>(i / (size_t(area.nz) * area.ny));
            Chunk chunk(nullptr, {area.x0 + 16 * x, area.y0 + 16 * y, area.z0 + 16 * z});
            generator.generateChunk(chunk);
        }
    });
}

struct Figure {
    double median, lowest, highest; // of the per-second rates or the seconds
    double cpu;                     // median CPU seconds
};

Figure summarize(std::vector<double> values, std::vector<double> cpus) {
    std::sort(values.begin(), values.end());
    std::sort(cpus.begin(), cpus.end());
    return {values[values.size() / 2], values.front(), values.back(), cpus[cpus.size() / 2]};
}

// Chunks per second over `runs` runs, each with a generator from make().
Figure chunkRate(const std::function<std::unique_ptr<WorldGenerator>()>& make, const Area& area, int threads) {
    std::vector<double> rates, cpus;
    for (int k = 0; k < runs; ++k) {
        auto generator = make();
        Run run = generateArea(*generator, area, threads);
        rates.push_back(double(area.count()) / run.wall);
        cpus.push_back(run.cpu);
    }
    return summarize(rates, cpus);
}

// The same for two kinds of generator, their runs taking turns so that both
// meet the same load on a shared machine.
std::pair<Figure, Figure> chunkRates(const std::function<std::unique_ptr<WorldGenerator>()>& makeA,
                                     const std::function<std::unique_ptr<WorldGenerator>()>& makeB,
                                     const Area& area, int threads) {
    std::vector<double> ratesA, cpusA, ratesB, cpusB;
    for (int k = 0; k < runs; ++k) {
        for (bool first : {true, false}) {
            auto generator = first ? makeA() : makeB();
            Run run = generateArea(*generator, area, threads);
            (first ? ratesA : ratesB).push_back(double(area.count()) / run.wall);
            (first ? cpusA : cpusB).push_back(run.cpu);
        }
    }
    return {summarize(ratesA, cpusA), summarize(ratesB, cpusB)};
}

void printRate(const char* what, int threads, const Figure& f, const Area& area) {
    std::printf("%s, %d thread%s: %.0f chunks/s (fastest %.0f, slowest %.0f) over %zu chunks; "
                "median cpu %.2f s\n",
                what, threads, threads == 1 ? "" : "s", f.median, f.highest, f.lowest, area.count(), f.cpu);
    std::fflush(stdout);
}

long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The survival stages in their order but for the decorations.
class UndecoratedSurvivalGenerator : public WorldGenerator {
public:
    UndecoratedSurvivalGenerator(World& world, uint64_t seed) : full(world, seed) {}
    void generateChunk(Chunk& chunk) override {
        full.getTerrain().generate(chunk);
        full.getUnderground().generate(chunk);
        full.getTunnels().generate(chunk);
        full.getMantle().generate(chunk);
    }
    GeneratorNode getWeatherGenNode() const override { return full.getWeatherGenNode(); }

private:
    SurvivalWorldGenerator full;
};

std::vector<std::string> blockTable() {
    std::vector<std::string> table = {"main:air"};
    for (const std::string& name : SurvivalWorldGenerator::getBlockNames()) table.push_back(name);
    return table;
}

} // namespace

int main() {
    blockRegistry.registerAllBlocks();
    TableWorld world(blockTable());
    int all = static_cast<int>(std::max(1u, platform::usableCpuCount()));

    // 512 × 512 × 256 blocks from z = -192: surface, underground, marble, the
    // ringwoodite layer and the mantle.
    const Area area{0, 0, -192, 32, 32, 16};
    auto flat = [&] {
        std::vector<FlatWorldGenerator::LayerSpec> layers = {{"main:grass", 1}, {"main:dirt", 3}};
        return std::unique_ptr<WorldGenerator>(std::make_unique<FlatWorldGenerator>(world, layers, "main:stone"));
    };
    auto survival = [&] {
        return std::unique_ptr<WorldGenerator>(std::make_unique<SurvivalWorldGenerator>(world, seed));
    };

    Figure flat1 = chunkRate(flat, area, 1);
    printRate("flat", 1, flat1, area);
    Figure flatAll = chunkRate(flat, area, all);
    printRate("flat", all, flatAll, area);
    auto undecorated = [&] {
        return std::unique_ptr<WorldGenerator>(std::make_unique<UndecoratedSurvivalGenerator>(world, seed));
    };
    auto [survival1, bare1] = chunkRates(survival, undecorated, area, 1);
    printRate("survival", 1, survival1, area);
    printRate("survival without decorations", 1, bare1, area);
    auto [survivalAll, bareAll] = chunkRates(survival, undecorated, area, all);
    printRate("survival", all, survivalAll, area);
    printRate("survival without decorations", all, bareAll, area);
    std::printf("decorations cost: %.1f%% of the undecorated rate on 1 thread (cpu %+.1f%%), %.1f%% on %d threads "
                "(cpu %+.1f%%)\n",
                100 * (1 - survival1.median / bare1.median), 100 * (survival1.cpu / bare1.cpu - 1),
                100 * (1 - survivalAll.median / bareAll.median), all, 100 * (survivalAll.cpu / bareAll.cpu - 1));
    std::fflush(stdout);

    {
        const Area big{0, 0, -192, 128, 128, 16};
        auto generator = survival();
        Run run = generateArea(*generator, big, all);
        std::printf("2048 x 2048 x 256 blocks (%zu survival chunks, %d threads): %.1f s wall, %.1f s cpu; "
                    "peak resident memory %.0f MiB\n",
                    big.count(), all, run.wall, run.cpu, double(peakResidentKiB()) / 1024);
        std::fflush(stdout);
    }

    {
        // What terraindump computes: the terrain grids of 64 × 16 regions,
        // each region's heights read once, on every hardware thread.
        std::vector<double> walls, cpus;
        for (int k = 0; k < runs; ++k) {
            SurvivalWorldGenerator generator(world, seed);
            TerrainGenerator& terrain = generator.getTerrain();
            std::atomic<int> next{0};
            std::atomic<int64_t> sum{0};
            Run run = timeThreads(all, [&] {
                for (int region = next.fetch_add(1); region < 1024; region = next.fetch_add(1)) {
                    auto grid = terrain.gridAt(256 * (region % 64), 256 * (region / 64));
                    int64_t local = 0;
                    for (const TerrainGenerator::Cell& cell : grid->cells) local += cell.topZ;
                    sum.fetch_add(local);
                }
            });
            walls.push_back(run.wall);
            cpus.push_back(run.cpu);
        }
        Figure f = summarize(walls, cpus);
        std::printf("terraindump heights (16384 x 4096 columns, %d threads): %.2f s (fastest %.2f, slowest %.2f); "
                    "median cpu %.2f s\n",
                    all, f.median, f.lowest, f.highest, f.cpu);
    }

    std::printf("ratios: scaling=%.2f threads=%d survival1=%.0f survival_all=%.0f\n",
                survivalAll.median / survival1.median, all, survival1.median, survivalAll.median);
    blockRegistry.shutdown();
    return 0;
}
