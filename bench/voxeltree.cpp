// Encoding survival chunks into the sparse voxel tree against generating
// them, both on one thread: the chunks of a 256 x 256 x 256 block area from
// z = -192 (surface, caves, underground, marble and mantle) are generated
// with a fresh survival generator, then each is encoded as the chunk encoder
// does it: every cell's block asked for its sprite (the worker's part), then
// the chunk's subtree built and linked into a tree whose GPU copy exists, so
// that every node written is queued for the GPU too, 32 chunks a frame as the
// chunk window links them (the render thread's part). The frames between the
// batches, which send the queued writes to the GPU, are not timed, nor is
// unlinking the chunks between runs. Figures are medians of 5
// runs with the fastest and slowest, wall and CPU time of the thread. The
// last line holds the ratio that has a goal: chunks encoded per second over
// chunks generated per second, at least 1.
// Runs on $DISPLAY when set, else on an Xvfb server of its own (lavapipe).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "World/Chunk.h"
#include "World/World.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "content/FluidRegistry.h"
#include "core/AssetManager.h"
#include "core/Log.h"
#include "platform/Sdl.h"
#include "render/GraphicsContext.h"
#include "render/vk/Device.h"
#include "render/world/ChunkSubtree.h"
#include "render/world/VoxelTree.h"
#include "screens/Display.h"
#include "support/TableWorld.h"
#include "support/WindowBench.h"
#include "worldgen/SurvivalWorldGenerator.h"

namespace {

using namespace benchwindow;

constexpr int runs = 5;
constexpr uint64_t seed = 0x5EED2026;
constexpr int chunksX = 16, chunksY = 16, chunksZ = 16, lowestZ = -192;
// As many as the chunk window links in one frame.
constexpr size_t linkedPerFrame = 32;

// Records the tree's pending GPU work in every frame.
class TreeScreen : public Display {
public:
    VoxelTree* tree = nullptr;
    void draw(GraphicsContext& context) override {
        if (tree) tree->getDescSet(context.cmdbuf());
        context.clearGui(0, 0, 0, 1);
        context.beginGui();
        context.endGui();
    }
    void update() override {}
};

struct Run {
    double wall, cpu;
};

Run timed(const std::function<void()>& body) {
    double wall = clockSeconds(CLOCK_MONOTONIC), cpu = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
    body();
    return {clockSeconds(CLOCK_MONOTONIC) - wall, clockSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu};
}

struct Figure {
    double median, lowest, highest;
};
Figure figure(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

std::vector<ChunkSubtree::Position> chunkOrigins() {
    std::vector<ChunkSubtree::Position> origins;
    for (int x = 0; x < chunksX; ++x)
        for (int y = 0; y < chunksY; ++y)
            for (int z = 0; z < chunksZ; ++z) origins.push_back({16 * x, 16 * y, lowestZ + 16 * z});
    return origins;
}

// What the chunk encoder computes on its worker: each cell's sprite value.
void computeCells(World& world, const Chunk& chunk, ChunkSubtree& subtree) {
    const ChunkSubtree::Position& origin = chunk.getPosition();
    ChunkSubtree::forEachCell(chunk.getPalette(), chunk.getCells(), [&](uint32_t i, int id, uint8_t meta) {
        const ChunkSubtree::Position at(origin.x + int(i & 15), origin.y + int((i >> 4) & 15), origin.z + int(i >> 8));
        subtree.setCell(i, world.getBlockById(id).getBlockSprite(at, meta, world));
    });
}

} // namespace

int main() {
    std::unique_ptr<XServer> server;
    if (!useSoftwareWindowSystem(server)) return 1;
    // The log goes to a file only.
    std::filesystem::path logPath = std::filesystem::temp_directory_path() / "kelmorvane-bench-voxeltree.log";
    Log::init(logPath.string());
    std::cout.flush();
    int savedOut = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    // The asset tree as the programs find it (the block sprites).
    assets.init();
    if (!sdl::initVideo()) {
        dup2(savedOut, 1);
        std::cerr << "SDL's video did not start\n";
        return 1;
    }

    fluidRegistry.registerAllFluids();
    blockRegistry.registerAllBlocks();
    // Every block's sprites into the atlas, without uploading anything.
    blockRegistry.loadBoxesOnServer();
    std::vector<std::string> table = {"main:air"};
    for (const std::string& name : SurvivalWorldGenerator::getBlockNames()) table.push_back(name);
    TableWorld world(table);
    const std::vector<ChunkSubtree::Position> origins = chunkOrigins();

    std::vector<double> genRates, genWall, genCpu, encRates, encWall, encCpu, cellsCpu, linkCpu;
    uint64_t nodes = 0;
    std::string device;
    {
        GraphicsContext context;
        device = context.getDevice()->getProperties().deviceName;
        Display::navPush<TreeScreen>();
        auto* screen = static_cast<TreeScreen*>(Display::navStack.back().get());
        VoxelTree tree(context.getDevice());
        screen->tree = &tree;
        auto frames = [&](int count) {
            presentFrames(context, count);
        };
        frames(2); // the tree's first upload: from now on every node written is queued

        for (int run = 0; run < runs; ++run) {
            std::vector<std::unique_ptr<Chunk>> chunks;
            chunks.reserve(origins.size());
            SurvivalWorldGenerator generator(world, seed);
            Run gen = timed([&] {
                for (const ChunkSubtree::Position& origin : origins) {
                    chunks.push_back(std::make_unique<Chunk>(nullptr, origin));
                    generator.generateChunk(*chunks.back());
                }
            });
            genRates.push_back(double(origins.size()) / gen.wall);
            genWall.push_back(gen.wall);
            genCpu.push_back(gen.cpu);

            std::vector<std::unique_ptr<ChunkSubtree>> subtrees;
            subtrees.reserve(chunks.size());
            Run cells = timed([&] {
                for (const auto& chunk : chunks) {
                    subtrees.push_back(std::make_unique<ChunkSubtree>(chunk->getPosition()));
                    computeCells(world, *chunk, *subtrees.back());
                }
            });
            Run link{0, 0};
            for (size_t first = 0; first < subtrees.size(); first += linkedPerFrame) {
                Run batch = timed([&] {
                    for (size_t i = first; i < std::min(subtrees.size(), first + linkedPerFrame); ++i)
                        subtrees[i]->link(tree);
                });
                link.wall += batch.wall;
                link.cpu += batch.cpu;
                frames(1);
            }
            const Run encode{cells.wall + link.wall, cells.cpu + link.cpu};
            encRates.push_back(double(origins.size()) / encode.wall);
            encWall.push_back(encode.wall);
            encCpu.push_back(encode.cpu);
            cellsCpu.push_back(cells.cpu);
            linkCpu.push_back(link.cpu);
            nodes = tree.getNodesInUse();

            frames(1);
            for (const auto& subtree : subtrees) subtree->unlink(tree);
            frames(2);
        }
        screen->tree = nullptr;
        context.getDevice()->waitIdle();
        Display::navStack.clear();
    }
    GraphicsContext::releaseStatics();
    sdl::quit();
    blockRegistry.shutdown();
    fluidRegistry.shutdown();
    std::cout.flush();
    dup2(savedOut, 1);
    close(savedOut);
    close(null);

    const Figure gen = figure(genRates), enc = figure(encRates);
    std::printf("Survival chunks of %d x %d x %d blocks from z = %d (%zu chunks), one thread, %s; medians of %d runs "
                "(fastest, slowest)\n",
                16 * chunksX, 16 * chunksY, 16 * chunksZ, lowestZ, origins.size(), device.c_str(), runs);
    std::printf("generated: %.0f chunks/s (%.0f, %.0f); wall %.3f s, cpu %.3f s (%.3f-%.3f)\n", gen.median,
                gen.highest, gen.lowest, figure(genWall).median, figure(genCpu).median, figure(genCpu).lowest,
                figure(genCpu).highest);
    std::printf("encoded into the tree: %.0f chunks/s (%.0f, %.0f); wall %.3f s, cpu %.3f s (%.3f-%.3f): cells' "
                "sprites %.3f s, building and linking %.3f s (%zu a frame); %llu tree nodes in use\n",
                enc.median, enc.highest, enc.lowest, figure(encWall).median, figure(encCpu).median,
                figure(encCpu).lowest, figure(encCpu).highest, figure(cellsCpu).median, figure(linkCpu).median,
                linkedPerFrame, static_cast<unsigned long long>(nodes));
    std::printf("ratios: encode_vs_gen=%.2f\n", enc.median / gen.median);
    return 0;
}
