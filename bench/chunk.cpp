// Chunks on their hot paths: "blocks.dat" encode and decode of a uniform
// chunk, a terrain-like chunk (8 distinct cells) and a raw chunk (4096
// distinct cells); reading all 4096 cells beside the same reads of a plain
// array of 4096 cell values; writing all 4096 cells; and retaining and
// releasing a box of 8,192 chunks in a fresh grid. Every figure is the median
// of 7 runs with the fastest and slowest run, wall and CPU time. Decode and
// write stand alone: a plain array has no palette and no packed indices to
// read or keep up to date, so it has no work like theirs, and a baseline that
// does other work (a copy) gives a ratio that says nothing. The closing note
// gives the terrain chunk's stored form compressed at level 9 and inflated
// through the store's path, beside zlib's own compress2 and uncompress of the
// same bytes. The last line holds the ratio of the reads, which has the goal
// of at most 3.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "World/Chunk.h"
#include "core/Compression.h"
#include "storage/AtomicDataStore.h"
#include "World/World.h"
#include "World/WorldGrid.h"
#include "World/WorldGridNode.h"
#include "support/QuickRun.h"

namespace {

using Cells = std::array<uint32_t, 4096>;
const int runs = benchutil::runsOf(7);

// A world that loads nothing: only the grid's own work is timed.
class IdleWorld : public World {
public:
    uint64_t getWorldTime() const override { return 0; }
    void onChunkRequested(std::shared_ptr<Chunk>) override {}
    bool canPurgeChunk(Chunk&) override { return true; }
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) override { node->markLoaded(); }
};

double cpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Figure {
    double wall; // seconds per operation, median
    double wallMin, wallMax;
    double cpu;
};

// Seconds per operation of one run of `count` operations, wall and CPU.
std::pair<double, double> timeRun(int count, const std::function<void()>& op) {
    double cpu0 = cpuSeconds();
    auto wall0 = std::chrono::steady_clock::now();
    for (int k = 0; k < count; ++k) op();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    return {wall / count, (cpuSeconds() - cpu0) / count};
}

Figure summarize(std::vector<double> walls, std::vector<double> cpus) {
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], walls.front(), walls.back(), cpus[cpus.size() / 2]};
}

// Runs `op` `count` times per run, 7 runs; seconds per operation.
Figure measure(int count, const std::function<void()>& op) {
    std::vector<double> walls, cpus;
    op(); // warm
    for (int r = 0; r < runs; ++r) {
        auto [wall, cpu] = timeRun(count, op);
        walls.push_back(wall);
        cpus.push_back(cpu);
    }
    return summarize(walls, cpus);
}

// Two operations measured in alternating runs, so that a busy machine slows
// both alike.
std::pair<Figure, Figure> measurePair(int countA, const std::function<void()>& a, int countB,
                                      const std::function<void()>& b) {
    std::vector<double> wallsA, cpusA, wallsB, cpusB;
    a();
    b();
    for (int r = 0; r < runs; ++r) {
        auto [wallA, cpuA] = timeRun(countA, a);
        auto [wallB, cpuB] = timeRun(countB, b);
        wallsA.push_back(wallA);
        cpusA.push_back(cpuA);
        wallsB.push_back(wallB);
        cpusB.push_back(cpuB);
    }
    return {summarize(wallsA, cpusA), summarize(wallsB, cpusB)};
}

void print(const char* what, const Figure& f, const char* unit = "us", double scale = 1e6) {
    std::printf("%-42s %9.3f %s (%8.3f .. %8.3f)  cpu %9.3f %s\n", what, f.wall * scale, unit, f.wallMin * scale,
                f.wallMax * scale, f.cpu * scale, unit);
}

glm::ivec3 localOf(int i) { return {i & 15, i >> 4 & 15, i >> 8}; }

// Air above, grass, dirt, then stone with coal, iron, gravel and water.
Cells terrainCells(int shift) {
    Cells cells{};
    for (int i = 0; i < 4096; ++i) {
        int z = i >> 8;
        uint32_t h = static_cast<uint32_t>((i + shift) * 2654435761u) >> 24;
        uint32_t id = z > 11 ? 0 : z == 11 ? 3 : z > 7 ? 2 : h < 16 ? 5 : h < 24 ? 6 : h < 32 ? 7 : h < 36 ? 8 : 1;
        cells[i] = id << 8 | (id == 8 ? 3 : 0);
    }
    return cells;
}

Cells rawCells() {
    Cells cells{};
    for (int i = 0; i < 4096; ++i) cells[i] = static_cast<uint32_t>((i >> 8) + 1) << 8 | static_cast<uint32_t>(i & 255);
    return cells;
}

void setAll(Chunk& chunk, const Cells& cells) {
    for (int i = 0; i < 4096; ++i) chunk.setBlockAndMeta(localOf(i), static_cast<int>(cells[i] >> 8), uint8_t(cells[i]));
}

// Encode and decode of one chunk's stored form.
void fileCase(const char* name, Chunk& chunk, const Cells& cells) {
    std::vector<uint8_t> bytes;
    chunk.saveInto(bytes);
    std::printf("%s: %zu bytes, palette %u entries, cells %u bits\n", name, bytes.size(),
                chunk.getPalette().getNumEntries(), unsigned(chunk.getCells().getBitsPerEntry()));
    print("  encode", measure(20000, [&] {
        bytes.clear();
        chunk.saveInto(bytes);
        benchmark::DoNotOptimize(bytes.data());
    }));
    Chunk target(nullptr, {0, 0, 0});
    print("  decode", measure(20000, [&] {
        size_t used = target.deserializeSaved(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(used);
    }));
    for (int i = 0; i < 4096; ++i)
        if (target.getBlockAndMeta(localOf(i)) != std::pair<int, uint8_t>(int(cells[i] >> 8), uint8_t(cells[i])))
            std::printf("  %s did not read back at cell %d\n", name, i);
}

} // namespace

int main() {
    // Stored forms.
    Cells plain = terrainCells(0);
    Chunk uniform(nullptr, {0, 0, 0});
    uniform.prefill(1, 0);
    Cells uniformCells;
    uniformCells.fill(1 << 8);
    fileCase("uniform", uniform, uniformCells);

    Chunk terrain(nullptr, {0, 0, 0});
    setAll(terrain, plain);
    fileCase("terrain", terrain, plain);
    std::vector<uint8_t> terrainStored;
    terrain.saveInto(terrainStored);

    Cells raw = rawCells();
    Chunk rawChunk(nullptr, {0, 0, 0});
    setAll(rawChunk, raw);
    fileCase("raw", rawChunk, raw);

    // Cells of the terrain chunk, in local-position order.
    auto [plainGet, chunkGet] = measurePair(20000, [&] {
        uint32_t sum = 0;
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    uint32_t v = plain[x + 16 * y + 256 * z];
                    sum += (v >> 8) + (v & 255);
                }
        benchmark::DoNotOptimize(sum);
    }, 5000, [&] {
        uint32_t sum = 0;
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    auto [id, meta] = terrain.getBlockAndMeta({x, y, z});
                    sum += static_cast<uint32_t>(id) + meta;
                }
        benchmark::DoNotOptimize(sum);
    });
    print("read 4096 cells, plain array", plainGet);
    print("read 4096 cells, chunk", chunkGet);

    // Writing alternates two patterns over the same 8 values.
    const Cells patterns[2] = {terrainCells(0), terrainCells(1)};
    int turn = 0;
    Figure chunkSet = measure(2000, [&] {
        const Cells& from = patterns[turn ^= 1];
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    int i = x + 16 * y + 256 * z;
                    terrain.setBlockAndMeta({x, y, z}, static_cast<int>(from[i] >> 8), uint8_t(from[i]));
                }
        benchmark::ClobberMemory();
    });
    print("write 4096 cells, chunk", chunkSet);

    // A box of 32 × 16 × 16 chunks, retained and released in a fresh grid.
    const BoundingBox<cint<int>> box(-256, -128, -128, 256, 128, 128);
    Figure retain{}, release{};
    size_t counted = 0;
    std::vector<double> retains, releases, retainCpu, releaseCpu;
    for (int r = 0; r < runs; ++r) {
        IdleWorld world;
        WorldGrid grid(world);
        counted = 0;
        double cpu0 = cpuSeconds();
        auto t0 = std::chrono::steady_clock::now();
        grid.updateChunkCountsWithinBox(world, box, 1, [&](Chunk&) { ++counted; });
        auto t1 = std::chrono::steady_clock::now();
        double cpu1 = cpuSeconds();
        grid.updateChunkCountsWithinBox(world, box, -1, [](Chunk&) {});
        auto t2 = std::chrono::steady_clock::now();
        double cpu2 = cpuSeconds();
        retains.push_back(std::chrono::duration<double>(t1 - t0).count());
        releases.push_back(std::chrono::duration<double>(t2 - t1).count());
        retainCpu.push_back(cpu1 - cpu0);
        releaseCpu.push_back(cpu2 - cpu1);
    }
    for (auto* v : {&retains, &releases, &retainCpu, &releaseCpu}) std::sort(v->begin(), v->end());
    retain = {retains[runs / 2], retains.front(), retains.back(), retainCpu[runs / 2]};
    release = {releases[runs / 2], releases.front(), releases.back(), releaseCpu[runs / 2]};
    std::printf("box of %zu chunks:\n", counted);
    print("  request (new nodes and chunks)", retain, "ms", 1e3);
    print("  release (queued for purging)", release, "ms", 1e3);

    // The terrain chunk's stored form as the store compresses and inflates
    // it, and through zlib itself.
    std::vector<uint8_t> ours, oursInflated;
    compressBytes(terrainStored, ours, 9);
    std::vector<uint8_t> theirs(compressBound(terrainStored.size())), theirsInflated(terrainStored.size());
    uLongf theirsSize = theirs.size();
    if (compress2(theirs.data(), &theirsSize, terrainStored.data(), terrainStored.size(), 9) != Z_OK)
        std::printf("  zlib failed to compress\n");
    theirs.resize(theirsSize);
    auto [oursCompress, zlibCompress] = measurePair(2000, [&] {
        compressBytes(terrainStored, ours, 9);
        benchmark::DoNotOptimize(ours.data());
    }, 2000, [&] {
        uLongf size = compressBound(terrainStored.size());
        std::vector<uint8_t> out(size);
        compress2(out.data(), &size, terrainStored.data(), terrainStored.size(), 9);
        benchmark::DoNotOptimize(out.data());
    });
    const uint64_t inflateCap = AtomicDataStore::maxInflatedSize(static_cast<uint32_t>(ours.size()));
    auto [oursInflate, zlibInflate] = measurePair(20000, [&] {
        if (!uncompressBytes(ours, oursInflated, inflateCap)) std::printf("  the store's path failed to inflate\n");
    }, 20000, [&] {
        uLongf size = theirsInflated.size();
        if (uncompress(theirsInflated.data(), &size, theirs.data(), theirs.size()) != Z_OK)
            std::printf("  zlib failed to inflate\n");
    });
    if (oursInflated != terrainStored || theirsInflated != terrainStored)
        std::printf("  the terrain chunk did not inflate to its stored form\n");
    std::printf("terrain chunk's stored form, %zu bytes, at level 9: %zu bytes through the store's path, %zu through "
                "zlib\n",
                terrainStored.size(), ours.size(), theirs.size());
    print("  compress, the store's path", oursCompress);
    print("  compress, zlib", zlibCompress);
    print("  inflate, the store's path", oursInflate);
    print("  inflate, zlib", zlibInflate);

    std::printf("ratios: get=%.2f\n", chunkGet.wall / plainGet.wall);
    return 0;
}
