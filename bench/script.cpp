// Blocks placed by an agent script against the same placements made directly
// in C++, on the same flat world with the same chunks loaded and held.
//
// Each run opens the world file as a scripted world whose one agent places a
// block at every cell of a 64 x 64 x 8 box (32,768 placements, the block
// changing from run to run, so that every placement changes its cell). The
// script's figure is the world's steps until the agent is done: the agent
// finds every chunk ready and places all its blocks in one turn. Then the C++
// peer places a block at the same cells of the same world, by name as the
// script does, each through LocalWorld::setBlockAt with notification. Every
// chunk of the box and its neighbours is loaded and held before either
// starts, so neither waits for a chunk. Figures are medians of 5 runs with
// the fastest and slowest, wall time, and CPU time of the whole process.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "World/Chunk.h"
#include "World/WorldView.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "core/Async.h"
#include "core/Log.h"
#include "scripting/ScriptedWorld.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"
#include "worldgen/WorldType.h"
#include "worldgen/WorldTypeRegistry.h"
#include "worldgen/WorldTypeSettings.h"

namespace {

constexpr int runs = 5;
constexpr int side = 64;
constexpr int height = 8;
constexpr int placements = side * side * height;
const char* const blockNames[2] = {"main:planks", "main:sand"};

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
    std::printf("%-44s %9.3f ms (%9.3f .. %9.3f)  cpu %9.3f ms  %6.2f M blocks/s\n", what, f.wall * 1e3,
                f.wallMin * 1e3, f.wallMax * 1e3, f.cpu * 1e3, placements / f.wall * 1e-6);
}

bool makeFlatWorld(const std::string& path) {
    WorldType* type = worldTypeRegistry.getByID("main:flat");
    const std::string args[] = {"main:stone*1", "main:air"};
    auto settings = type ? type->parseSettingsFromCmdArgs(args, 2) : nullptr;
    if (!settings) return false;
    WorldIndex index = WorldIndex::create(true, WorldAvatar{0});
    index.setSettings("main:flat", *settings);
    AtomicDataStore store;
    if (!store.create(path)) return false;
    std::vector<uint8_t> header;
    index.serialize(header);
    return store.update({{"windex.dat", std::move(header)}}, 0).empty();
}

void awaitReady(World& world, const World::Box& box) {
    for (int z = box.minZ; z < box.maxZ; z += 16)
        for (int y = box.minY; y < box.maxY; y += 16)
            for (int x = box.minX; x < box.maxX; x += 16) {
                std::shared_ptr<Chunk> chunk = world.getChunk({x, y, z});
                while (!chunk->isReady()) std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
}

void closeWorld(ScriptedWorld& world) {
    world.beginClosing();
    world.close();
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    while (world.getNumLoadedChunks() != 0) {
        world.housekeep();
        std::this_thread::yield();
    }
}

} // namespace

int main() {
    // The log goes to a file only: standard output is set aside until the figures.
    std::filesystem::path logPath = std::filesystem::temp_directory_path() / "kelmorvane-bench-script.log";
    Log::init(logPath.string());
    std::fflush(stdout);
    const int savedOut = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    blockRegistry.registerAllBlocks();
    worldTypeRegistry.registerAllWorldTypes();
    initAsync();
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelmorvane-bench-script";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "scripts" / "agents");
    const std::string worldPath = (dir / "world.kelmorvane").string();
    if (!makeFlatWorld(worldPath)) {
        std::fprintf(stderr, "could not make the world\n");
        return 1;
    }

    std::vector<double> scriptWalls, scriptCpus, directWalls, directCpus;
    for (int r = 0; r < runs; ++r) {
        const std::string scriptBlock = blockNames[r % 2], directBlock = blockNames[(r + 1) % 2];
        std::string script;
        script.reserve(160);
        script.append("for z = 1, ").append(std::to_string(height)).append(" do\n  for y = 0, ");
        script.append(std::to_string(side - 1)).append(" do\n    for x = 0, ").append(std::to_string(side - 1));
        script.append(" do\n      place_block(x, y, z, '").append(scriptBlock).append("')\n    end\n  end\nend\n");
        std::ofstream((dir / "scripts" / "agents" / "builder.lua").string()) << script;
        ScriptedWorld world(worldPath, (dir / "scripts").string(), "builder", {0, 0, 0});
        if (!world.getFatalError().empty()) {
            std::fprintf(stderr, "could not open the world: %s\n", world.getFatalError().c_str());
            return 1;
        }
        const World::Box box(-16, -16, -16, side + 16, side + 16, height + 32);
        {
            WorldView view(world);
            view.setRetainBox(box, [](Chunk&) {}, [](Chunk&) {});
            awaitReady(world, box);

            double cpu0 = cpuSeconds();
            auto wall0 = std::chrono::steady_clock::now();
            int steps = 0;
            while (!world.isDone()) {
                world.update();
                ++steps;
            }
            scriptWalls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count());
            scriptCpus.push_back(cpuSeconds() - cpu0);
            if (steps != 1 || !world.getFatalError().empty()) {
                std::fprintf(stderr, "the agent took %d steps: %s\n", steps, world.getFatalError().c_str());
                return 1;
            }

            cpu0 = cpuSeconds();
            wall0 = std::chrono::steady_clock::now();
            bool placed = true;
            for (int z = 1; z <= height; ++z)
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x) placed = world.setBlockAt({x, y, z}, directBlock, 0, true) && placed;
            directWalls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count());
            directCpus.push_back(cpuSeconds() - cpu0);
            if (!placed || world.getBlockAt({side - 1, side - 1, height})->getName() != directBlock) {
                std::fprintf(stderr, "the C++ placements failed\n");
                return 1;
            }
        }
        closeWorld(world);
    }

    Log::flush();
    std::fflush(stdout);
    dup2(savedOut, 1);
    close(null);
    close(savedOut);
    Figure script = summarize(scriptWalls, scriptCpus);
    Figure direct = summarize(directWalls, directCpus);
    std::printf("%d placements per run, %d runs\n", placements, runs);
    print("agent script (place_block)", script);
    print("C++ (LocalWorld::setBlockAt by name)", direct);
    std::filesystem::remove_all(dir);
    std::printf("ratios: script_overhead=%.2f\n", script.wall / direct.wall);
    return 0;
}
