/*
 * Renders the heights of a survival world to a PNG and logs how they are distributed. execute
 * opens the world, splits the area into square regions and queues one background task for each.
 * The tasks share the terrain generator, the image and one Statistics object, writing separate
 * pixels and merging their totals at the end. execute waits for the queues to empty before it
 * reads the image or the statistics.
 */
#include "devtool/TerrainDumpCommand.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/Async.h"
#include "core/Bitmap.h"
#include "core/Log.h"
#include "devtool/CommandSupport.h"
#include "devtool/GeneratorWorld.h"
#include "worldgen/SurvivalWorldGenerator.h"
#include "worldgen/TerrainGenerator.h"

namespace {

// The image width and height must be multiples of this, or the divisions in execute would leave
// columns undrawn.
constexpr uint32_t regionSize = TerrainGenerator::gridSize;

// Shared by tasks that may finish at the same time: the counts are atomic, while the two extremes
// are guarded by extremesLock.
struct Statistics {
    std::atomic<uint32_t> counts[TerrainDumpCommand::numHeightClasses] = {};
    std::mutex extremesLock;
    int32_t lowest = 0;
    int32_t highest = 0;
};

// One region of 256 × 256 columns: its pixels and its part of the statistics.
// The heights alone are computed, in strips, and no grid is kept: the dump
// visits each column once.
void dumpRegion(const TerrainGenerator& terrain, Bitmap& image, Statistics& statistics, uint32_t column, uint32_t row) {
    // Must divide regionSize evenly, or the last strip would run past the region. 256 rows make 16
    // strips.
    constexpr uint32_t stripRows = 16;
    uint32_t x0 = regionSize * column, y0 = regionSize * row;
    // Row after row, regionSize values in each: 256 × 16 heights of four bytes take 16 KiB of
    // stack.
    int32_t heights[regionSize * stripRows];
    uint32_t counts[TerrainDumpCommand::numHeightClasses] = {};
    int32_t lowest = 0, highest = 0;
    for (uint32_t strip = 0; strip < regionSize; strip += stripRows) {
        terrain.computeTopZ(static_cast<int32_t>(x0), static_cast<int32_t>(y0 + strip), 1, regionSize, stripRows,
                            heights);
        for (uint32_t r = 0; r < stripRows; ++r) {
            // The region's part of the image row, four bytes a pixel.
            static_assert(sizeof(RGBABytes) == 4);
            // For column 1, row 0, strip 16 and r = 2 this is image row 18 from x = 256: byte (18
            // × 16384 + 256) × 4 = 1180672. Regions never overlap, so the pixels need no lock.
            uint8_t* pixels = image.data() + (static_cast<size_t>(y0 + strip + r) * image.getSize().x + x0) * 4;
            for (uint32_t c = 0; c < regionSize; ++c) {
                int32_t h = heights[r * regionSize + c];
                int heightClass = TerrainDumpCommand::classOf(h);
                ++counts[heightClass];
                std::memcpy(pixels + 4 * c, &TerrainDumpCommand::heightClasses[heightClass].colour, 4);
                lowest = std::min(lowest, h);
                highest = std::max(highest, h);
            }
        }
    }
    // Added once per region rather than once per column: the same sums.
    for (int k = 0; k < TerrainDumpCommand::numHeightClasses; ++k) statistics.counts[k].fetch_add(counts[k]);
    std::lock_guard lock(statistics.extremesLock);
    statistics.lowest = std::min(statistics.lowest, lowest);
    statistics.highest = std::max(statistics.highest, highest);
}

// Milliseconds on a clock that never goes back; only the difference between two calls has a
// meaning.
int64_t ticks() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Indexed by the result of classOf, so the order here and the numbers there must change together.
const TerrainDumpCommand::HeightClass TerrainDumpCommand::heightClasses[numHeightClasses] = {
    {{0, 68, 221, 255}, "  Water:            $+%"},
    {{152, 251, 152, 255}, "  Flat (<5):        $+%"},
    {{255, 255, 0, 255}, "  Elevation (<100): $+%"},
    {{255, 165, 0, 255}, "  Elevation (<200): $+%"},
    {{255, 69, 0, 255}, "  Elevation (<300): $+%"},
    {{139, 69, 19, 255}, "  Elevation (<400): $+%"},
    {{210, 180, 140, 255}, "  Elevation (<500): $+%"},
    {{169, 169, 169, 255}, "  Elevation (<600): $+%"},
    {{211, 211, 211, 255}, "  Elevation (>600): $+%"},
};

// The early returns keep the index in range: 700 would otherwise give 9, one past the table. In
// between, 99 gives 2, 250 gives 4 and 599 gives 7.
int TerrainDumpCommand::classOf(int32_t h) {
    if (h < 0) return 0;
    if (h < 5) return 1;
    if (h >= 600) return 8;
    return 2 + h / 100;
}

int TerrainDumpCommand::execute(const std::vector<std::string>& args) {
    if (!devtool::hasArgumentCount(args, 4, "SYNTAX: terraindump <survival-world-file> <output-png>")) return 1;

    GeneratorWorld world(args[2]);
    if (!world.getFatalError().empty()) {
        Log::error(formatString("Failed to open the world: $+", world.getFatalError()));
        return 1;
    }
    // Also null when the world has no generator at all.
    auto* generator = dynamic_cast<SurvivalWorldGenerator*>(world.getGenerator());
    if (!generator) {
        Log::error("The world is not a survival world.");
        return 1;
    }

    // 16384 × 4096 pixels of four bytes take 256 MiB.
    auto image = std::make_unique<Bitmap>(glm::uvec2(width, height));
    Statistics statistics;
    TerrainGenerator& terrain = generator->getTerrain();
    // 16 rows of 64 regions, so 1024 tasks.
    for (uint32_t row = 0; row < height / regionSize; ++row) {
        for (uint32_t column = 0; column < width / regionSize; ++column) {
            // The tasks refer to locals of execute, so it must not return before the barrier
            // below. The loop variables are copied because they change while tasks wait.
            dispatchTask<GenericAsyncTask>(
                [&terrain, &image = *image, &statistics, column, row] {
                    dumpRegion(terrain, image, statistics, column, row);
                },
                1.0f, AsyncTask::PriorityClass::Background);
        }
    }
    Log::info("Waiting for generation.");
    int64_t start = ticks();
    awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    int64_t end = ticks();
    image->writeToPNG(args[3]);

    // Integer division drops the part second: 2999 ms is logged as 2.
    Log::info(formatString("Terrain dump generated, took $+ seconds", (end - start) / 1000));
    Log::info(formatString("  Generated size:   $+x$+", width, height));
    // 67108864 columns in all, so a class counted 16777216 times shows 25 percent.
    constexpr double pixels = double(width) * double(height);
    for (int k = 0; k < numHeightClasses; ++k)
        Log::info(formatString(heightClasses[k].line, double(statistics.counts[k].load()) * 100 / pixels));
    Log::info(formatString("  Min peak:         $+", statistics.lowest));
    Log::info(formatString("  Max peak:         $+", statistics.highest));
    return 0;
}
