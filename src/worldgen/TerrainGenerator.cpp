/*
 * Computes the surface of the world from seeded noise and fills chunks with it. Noise is sampled
 * in planes over a rectangle of columns, and each column's samples become a Cell holding its
 * height, climate and surface blocks. Cells are kept in square grids that several threads can
 * compute together and then share through a cache. generate fetches the grid of a chunk and lets
 * blockAt turn each cell and level into a block. computeTopZ takes a shorter path that yields
 * heights alone and does not touch the cache.
 */
#include "worldgen/TerrainGenerator.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "World/Chunk.h"
#include "World/World.h"
#include "core/Bitmap.h"
#include "core/Format.h"
#include "core/JHash.h"
#include "core/KelmorvaneSession.h"
#include "worldgen/SurvivalWorldGenerator.h"

namespace {

// Each key selects a separate child of the seed node, so the noises vary independently of each
// other. Changing a key changes the terrain of existing seeds.
constexpr uint64_t cellKey = 0x4245F12429374A80;
constexpr uint64_t temperatureKey = 0x9A8B367741586806;
constexpr uint64_t humidityKey = 0x819CF62CA76989DE;
constexpr uint64_t fertilityKey = 0xA5E6C11179F2F4A0;
constexpr uint64_t bumpinessKey = 0x6AB53F2FCA37A4F4;
constexpr uint64_t vegetationKey = 0xE6486D37AAE44163;
constexpr uint64_t firstExponentKey = 0x0EF36BC6703DAC38;
constexpr uint64_t secondExponentKey = 0xAF37C99BC2BD9603;
constexpr uint64_t jitterKey = 0x8518F32E8D8BF450;

// Rounds a coordinate down to its grid's origin, for negative ones too: with a size of 256, -1
// would become -256. This needs a gridSize that is a power of two.
constexpr int32_t gridMask = ~(TerrainGenerator::gridSize - 1);

} // namespace

// The order is the order of the bands from the bottom up. Each word is also part of a block name:
// "brown" becomes "main:brownClay".
const char* const TerrainGenerator::clayColorBands[6] = {"brown", "red", "redOrange", "darkPink", "darkRed",
                                                         "darkBrown"};

constexpr int32_t stripRows = 16;
// The division must leave no remainder, or the last rows of a grid would belong to no strip and
// stay uninitialised.
constexpr int numStrips = TerrainGenerator::gridSize / stripRows;

// A grid and how far it is computed. Every thread that needs it before it is
// ready takes strips of rows to compute until none is left, so a grid that
// all threads wait for is made by all of them.
struct TerrainGenerator::GridSlot {
    // Not value-initialised: zeroing 2.6 MB that is written right after
    // costs as much as a tenth of computing it.
    GridSlot() {}
    std::atomic<int> nextStrip{0};
    std::mutex lock;
    std::condition_variable finished;
    int stripsDone = 0; // guarded by lock
    // Set once, after the last strip, and not reset. The release store pairs with the acquire
    // loads, so a thread that sees true also sees the finished cells.
    std::atomic<bool> ready{false};
    TerrainGrid grid;
};

// heightNoise is built from the member node, so node has to be declared before it in the class.
TerrainGenerator::TerrainGenerator(SurvivalWorldGenerator& generator)
    : generator(generator), node(generator.getNode()(cellKey)), temperatureNoise(generator.getNode()(temperatureKey)),
      humidityNoise(generator.getNode()(humidityKey)), fertilityNoise(generator.getNode()(fertilityKey)),
      bumpinessNoise(generator.getNode()(bumpinessKey)), vegetationNoise(generator.getNode()(vegetationKey)),
      firstExponentNoise(generator.getNode()(firstExponentKey)),
      secondExponentNoise(generator.getNode()(secondExponentKey)), heightNoise(node),
      jitterNoise(generator.getNode()(jitterKey)) {
    const World& world = generator.getWorld();
    grassId = world.getBlockId("main:grass");
    dirtId = world.getBlockId("main:dirt");
    clayId = world.getBlockId("main:clay");
    waterId = world.getBlockId("main:waterBlock");
    stoneId = world.getBlockId("main:stone");
    limestoneId = world.getBlockId("main:stoneLimestone");
    basaltId = world.getBlockId("main:stoneBasalt");
    graniteId = world.getBlockId("main:stoneGranite");
    sandId = world.getBlockId("main:sand");
    for (int band = 0; band < 6; ++band)
        clayBandIds[band] = world.getBlockId(formatString("main:$+Clay", clayColorBands[band]));
    // Has to come last: the images are made with computeCells, which reads the block ids set
    // above.
    if (envVars.dumpTerrainNoise) writeNoiseImages();
}

TerrainGenerator::~TerrainGenerator() = default;

// Reshapes a value into terraces: whole steps stay, and the part between two steps is raised to a
// power. A power above 1 flattens the start of a step and steepens its end; 1 changes nothing. For
// value 96, step 64 and power 2, 1.5 steps become 1 + 0.25, giving 80. inverseStep must be 1 /
// step.
float TerrainGenerator::erode(float value, float power, float step, float inverseStep) {
    float scaled = value * inverseStep;
    float whole, fraction;
    if (std::fabs(scaled) < 0x1p23f) {
        // std::modf's parts without its call (an intercepted one under the sanitizers): below 2^23 the
        // integer conversion truncates exactly and the difference is exact. Only the fraction's sign of
        // zero may differ, which nothing below sees.
        whole = std::copysign(static_cast<float>(static_cast<int32_t>(scaled)), scaled);
        fraction = scaled - whole;
    } else {
        // From 2^23 on a float has no fractional part, and larger values could overflow the
        // int32_t conversion used above.
        fraction = std::modf(scaled, &whole);
    }
    // pow of a negative base with a fractional exponent is NaN, so the sign is taken off and put
    // back. A zero fraction gets sign 0 and adds nothing, even at power 0.
    float sign = static_cast<float>((fraction > 0) - (fraction < 0));
    return (sign * std::pow(std::fabs(fraction), power) + whole) * step;
}

// Named rather than anonymous: unity builds join this file with others.
namespace terraingenerator_detail {

constexpr int heightOctaves = 6;
// The scratch planes of computeCells: first those the heights are made of
// (all computeTopZ samples), then the climate's.
enum Plane {
    // Height stands for six planes, 3 to 8, one per octave, so Temperature is 9 and numPlanes 14.
    // New height inputs belong before Temperature, because computeTopZ allocates only the planes
    // before it.
    Bumpiness,
    FirstExponent,
    SecondExponent,
    Height,
    Temperature = Height + heightOctaves,
    Humidity,
    Fertility,
    Vegetation,
    Jitter,
    numPlanes
};
constexpr int numHeightPlanes = Temperature;

// Scratch planes reused by the thread: fresh pages cost more than the noise.
float* scratchPlanes(size_t size) {
    // The pointer holds until the next call on the same thread, which may move the buffer. Old
    // samples remain in it, so a plane must be written before it is read.
    thread_local std::vector<float> samples;
    samples.resize(size);
    return samples.data();
}

// The height of sample k of planes of n samples each, and its bumpiness and exponents.
struct ColumnHeight {
    int32_t topZ;
    float bumpiness, e1, e2;
};
ColumnHeight heightOf(const float* planes, size_t n, size_t k) {
    auto plane = [&](int p) { return planes + p * n; };
    ColumnHeight column;
    // Samples of -1 to 1 are mapped to 0.1 to 3.6 for the bumpiness, 0 to 4 for e1 and 0 to 2 for
    // e2.
    column.bumpiness = ((plane(Bumpiness)[k] + 1) * 0.5f) * 3.5f + 0.1f;
    column.e1 = ((plane(FirstExponent)[k] + 1) * 0.5f) * 4;
    column.e2 = ((plane(SecondExponent)[k] + 1) * 0.5f) * 2;
    // Perlin2D::sampleFractal with amplitude bumpiness × 0.4 and factor bumpiness.
    float height = 0;
    // Octaves run from finest to broadest, so a bumpiness above 1 favours the broad ones: at 2 the
    // amplitudes go 0.8, 1.6 and so on to 25.6, while at 0.5 they halve from 0.2.
    float amplitude = column.bumpiness * 0.4f;
    for (int octave = 0; octave < heightOctaves; ++octave) {
        height += amplitude * plane(Height + octave)[k];
        amplitude *= column.bumpiness;
    }
    // Terraces of 64 blocks are shaped first, then small ones of 4 blocks within the result;
    // swapping the calls would give other heights.
    float h = TerrainGenerator::erode(height * 8, column.e1, 64, 0.015625f);
    h = TerrainGenerator::erode(h, column.e2, 4, 0.25f);
    // Depths are cut to a fifth before the shift by 4, so -50 becomes -10 and then topZ -6. floor
    // is needed because a plain cast would round negative heights up.
    if (h < 0) h = h / 5;
    column.topZ = static_cast<int32_t>(std::floor(h + 4));
    return column;
}

} // namespace terraingenerator_detail

// Fills the height planes, each n floats stored row by row, so planes needs room for
// numHeightPlanes × n. Bumpiness, at octave 6, varies over a lattice of 2048 blocks, the exponents
// over one of 64.
void TerrainGenerator::sampleHeightPlanes(int32_t x0, int32_t y0, uint32_t step, uint32_t countX, uint32_t countY,
                                          float* planes) const {
    using namespace terraingenerator_detail;
    size_t n = static_cast<size_t>(countX) * countY;
    auto plane = [&](int p) { return planes + p * n; };
    bumpinessNoise.sampleArea(x0, y0, step, countX, countY, 6, plane(Bumpiness));
    firstExponentNoise.sampleArea(x0, y0, step, countX, countY, 1, plane(FirstExponent));
    secondExponentNoise.sampleArea(x0, y0, step, countX, countY, 1, plane(SecondExponent));
    for (int octave = 0; octave < heightOctaves; ++octave)
        heightNoise.sampleArea(x0, y0, step, countX, countY, static_cast<unsigned>(octave), plane(Height + octave));
}

void TerrainGenerator::computeTopZ(int32_t x0, int32_t y0, uint32_t step, uint32_t countX, uint32_t countY,
                                   int32_t* out) const {
    using namespace terraingenerator_detail;
    size_t n = static_cast<size_t>(countX) * countY;
    float* planes = scratchPlanes(numHeightPlanes * n);
    sampleHeightPlanes(x0, y0, step, countX, countY, planes);
    // Heights equal those of computeCells, since both use sampleHeightPlanes and heightOf and the
    // surface rules leave topZ alone.
    for (size_t k = 0; k < n; ++k) out[k] = heightOf(planes, n, k).topZ;
}

void TerrainGenerator::computeCells(int32_t x0, int32_t y0, uint32_t step, uint32_t countX, uint32_t countY,
                                    Cell* out) const {
    using namespace terraingenerator_detail;
    size_t n = static_cast<size_t>(countX) * countY;
    float* planes = scratchPlanes(numPlanes * n);
    auto plane = [&](int p) { return planes + p * n; };
    sampleHeightPlanes(x0, y0, step, countX, countY, planes);
    temperatureNoise.sampleArea(x0, y0, step, countX, countY, 5, plane(Temperature));
    humidityNoise.sampleArea(x0, y0, step, countX, countY, 5, plane(Humidity));
    fertilityNoise.sampleArea(x0, y0, step, countX, countY, 2, plane(Fertility));
    vegetationNoise.sampleArea(x0, y0, step, countX, countY, 4, plane(Vegetation));
    jitterNoise.sampleArea(x0, y0, step, countX, countY, 1, plane(Jitter));

    for (uint32_t m = 0; m < countY; ++m) {
        for (uint32_t i = 0; i < countX; ++i) {
            size_t k = static_cast<size_t>(m) * countX + i;
            // Added as unsigned so that coordinates wrap at 32 bits, as in sampleArea, where
            // signed overflow would be undefined.
            int32_t x = static_cast<int32_t>(static_cast<uint32_t>(x0) + i * step);
            int32_t y = static_cast<int32_t>(static_cast<uint32_t>(y0) + m * step);
            Cell& cell = out[k];

            ColumnHeight column = heightOf(planes, n, k);
            cell.topZ = column.topZ;
            cell.temperature = (plane(Temperature)[k] + 1) * 0.5f;
            cell.humidity = (plane(Humidity)[k] + 1) * 0.5f;
            cell.fertility = (plane(Fertility)[k] + 1) * 0.5f;
            cell.bumpiness = column.bumpiness;
            // Samples of -0.5 and below give no vegetation; a sample of 1 gives 0.75.
            cell.vegetation = std::max(0.0f, (plane(Vegetation)[k] + 0.5f) * 0.5f);

            // The number depends only on the column's coordinates, not on the rectangle or step
            // asked for. The two constants differ so that (x, y) and (y, x) do not share a number
            // and columns with x = y do not all get index 0.
            uint64_t r = node[jhash(static_cast<uint32_t>(x) ^ 0x34EEE633u) ^
                              jhash(static_cast<uint32_t>(y) ^ 0x5622EEFFu)];
            float a = ((plane(Jitter)[k] + 1) * 0.5f) * 0.008f + 0.0025f;
            // A byte maps to -1 up to just under 1: 0 gives -1, 128 gives 0. With a between about
            // 0.0025 and 0.0105 this shifts the climate slightly, so borders drawn by the rules
            // below are ragged instead of smooth.
            cell.temperature += (static_cast<float>(r & 0xFF) / 128 - 1) * a;
            cell.humidity += (static_cast<float>((r >> 8) & 0xFF) / 128 - 1) * a;
            cell.fertility += (static_cast<float>((r >> 16) & 0xFF) / 128 - 1) * a;

            applySurfaceRules(cell, column.e1, column.e2);
        }
    }
}

// Picks the cell's blocks from its height, climate and the two terrace exponents. Order matters:
// at topZ 100, fertility 0.4, temperature 0.6, humidity 0.4 and e1 1.5 a column becomes basalt,
// then granite, and ends as banded clay.
void TerrainGenerator::applySurfaceRules(Cell& cell, float e1, float e2) const {
    cell.topBlock = grassId;
    cell.soilBlock = dirtId;
    cell.seaFloorBlock = clayId;
    cell.fluidBlock = waterId;
    // Each rule works on what the ones before left. The 0.3 and 0.4 limits are
    // compared in double precision.
    if (cell.fertility < 0.3) {
        cell.topBlock = cell.soilBlock;
        if (cell.humidity > 0.4) cell.topBlock = cell.soilBlock = clayId;
    }
    if (cell.topZ > 300) cell.topBlock = cell.soilBlock = stoneId;
    if (cell.topZ > 48 && cell.fertility < 0.5f) {
        cell.topBlock = cell.soilBlock = e1 > 2 && e2 > 1 && cell.topZ < 128 ? limestoneId : stoneId;
        if (cell.temperature > 0.5f) cell.topBlock = cell.soilBlock = basaltId;
    }
    if (cell.topZ > 64 && cell.fertility < 0.5f && e1 < 2) cell.topBlock = cell.soilBlock = graniteId;
    // Hot, infertile columns turn to sand when low or not too dry; the others only near the sea
    // and when dry.
    bool sand = cell.temperature > 0.5f && cell.fertility < 0.5f ? cell.topZ < 32 || cell.humidity > 0.3
                                                                 : cell.topZ < 4 && cell.humidity < 0.3;
    if (sand) {
        // bandedClay is a marker, not a block id. blockAt replaces it by a block that depends on
        // the level, so other readers of a cell must expect it.
        cell.topBlock = cell.topZ > 32 ? bandedClay : sandId;
        cell.soilBlock = cell.seaFloorBlock = cell.topBlock;
    }
}

// With topZ 10 the top block is at 10, soil at 9 to 0 and stone below. With topZ -5 the sea floor
// is at -5, fluid with meta 255 at -4 to -1, and air from 0 up.
std::pair<int, uint8_t> TerrainGenerator::blockAt(const Cell& cell, int32_t z) const {
    int32_t block;
    uint8_t meta = 0;
    if (z == cell.topZ) {
        block = z >= -1 ? cell.topBlock : cell.seaFloorBlock;
    } else if (z < cell.topZ) {
        block = z < 0 ? stoneId : cell.soilBlock;
    } else if (z < 0) {
        block = cell.fluidBlock;
        meta = 255;
    } else {
        return {0, 0};
    }
    // Sand up to z = 32, bands of clay three levels thick above.
    if (block == bandedClay) block = z <= 32 ? sandId : clayBandIds[((z - 33) / 3) % 6];
    return {block, meta};
}

void TerrainGenerator::computeGridAt(GridSlot& slot, int32_t gx, int32_t gy) const {
    // fetch_add gives each strip to exactly one thread. The counter runs past numStrips, as each
    // thread stops only on a number beyond the end.
    for (int strip = slot.nextStrip.fetch_add(1); strip < numStrips; strip = slot.nextStrip.fetch_add(1)) {
        computeCells(gx, gy + strip * stripRows, 1, gridSize, stripRows,
                     slot.grid.cells + static_cast<size_t>(strip) * stripRows * gridSize);
        // Strips cover separate rows, so computing them needs no lock. ready is set under it so
        // that a waiter cannot check the condition, miss the notification and then sleep for good.
        std::lock_guard lock(slot.lock);
        if (++slot.stripsDone == numStrips) {
            slot.ready.store(true, std::memory_order_release);
            slot.finished.notify_all();
        }
    }
    std::unique_lock lock(slot.lock);
    slot.finished.wait(lock, [&] { return slot.ready.load(std::memory_order_acquire); });
}

// Accepts any column and returns the grid around it, computing it or helping to compute it if it
// is not ready.
std::shared_ptr<const TerrainGenerator::TerrainGrid> TerrainGenerator::gridAt(int32_t gx, int32_t gy) {
    gx &= gridMask;
    gy &= gridMask;
    // x fills the high half of the key and y the low half. The casts to uint32_t keep a negative y
    // from spreading its sign over x's bits.
    std::shared_ptr<GridSlot> slot = grids.get(uint64_t(uint32_t(gx)) << 32 | uint32_t(gy));
    // Outside the cache's lock: other grids stay available meanwhile.
    if (!slot->ready.load(std::memory_order_acquire)) computeGridAt(*slot, gx, gy);
    // Points to the grid but shares ownership of the whole slot, so the cells live as long as a
    // caller holds the result.
    return std::shared_ptr<const TerrainGrid>(slot, &slot->grid);
}

TerrainGenerator::Cell TerrainGenerator::getCell(int32_t x, int32_t y) {
    auto grid = gridAt(x, y);
    return grid->cells[static_cast<size_t>(y & (gridSize - 1)) * gridSize + (x & (gridSize - 1))];
}

void TerrainGenerator::getTopZArea(int32_t x0, int32_t y0, int size, int32_t* out) {
    std::shared_ptr<const TerrainGrid> grid;
    int32_t gridX = 0, gridY = 0;
    for (int j = 0; j < size; ++j) {
        int32_t y = static_cast<int32_t>(static_cast<uint32_t>(y0) + static_cast<uint32_t>(j));
        for (int i = 0; i < size; ++i) {
            int32_t x = static_cast<int32_t>(static_cast<uint32_t>(x0) + static_cast<uint32_t>(i));
            // The last grid is kept, so gridAt is called only for the first column and when a grid
            // border is crossed.
            if (!grid || (x & gridMask) != gridX || (y & gridMask) != gridY) {
                gridX = x & gridMask;
                gridY = y & gridMask;
                grid = gridAt(gridX, gridY);
            }
            *out++ = grid->cells[static_cast<size_t>(y & (gridSize - 1)) * gridSize + (x & (gridSize - 1))].topZ;
        }
    }
}

void TerrainGenerator::generate(Chunk& chunk) {
    const Chunk::Position& origin = chunk.getPosition();
    int32_t ox = origin.x, oy = origin.y, oz = origin.z;
    if (oz < -16) return; // the underground stage fills it
    // One grid serves the whole chunk, which relies on chunk origins and gridSize being multiples
    // of 16.
    auto grid = gridAt(ox, oy);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const Cell& cell = grid->cells[static_cast<size_t>((oy + y) & (gridSize - 1)) * gridSize +
                                           ((ox + x) & (gridSize - 1))];
            for (int k = 0; k < 16; ++k) {
                auto [block, meta] = blockAt(cell, oz + k);
                // Air is what a new chunk holds already.
                if (block != 0 || meta != 0) chunk.setBlockAndMeta({x, y, k}, block, meta);
            }
        }
    }
}

void TerrainGenerator::writeNoiseImages() const {
    // Column (16 i, 16 m) for pixel (i, m); only those columns are computed.
    constexpr uint32_t size = 512;
    std::vector<Cell> cells(size * size);
    // At 16 blocks a pixel the images cover 8192 blocks a side, starting from column (0, 0).
    computeCells(0, 0, 16, size, size, cells.data());
    struct Image {
        const char* path;
        glm::vec4 (*colour)(const Cell&);
    };
    const Image images[] = {
        {"dumps/terrainNoise.png", [](const Cell& c) { return glm::vec4(c.temperature, c.fertility, c.humidity, 1); }},
        {"dumps/temperatureNoise.png", [](const Cell& c) { return glm::vec4(c.temperature, 0, 0, 1); }},
        {"dumps/fertilityNoise.png", [](const Cell& c) { return glm::vec4(0, c.fertility, 0, 1); }},
        {"dumps/humidityNoise.png", [](const Cell& c) { return glm::vec4(0, 0, c.humidity, 1); }},
        {"dumps/bumpinessNoise.png",
         [](const Cell& c) { return glm::vec4(glm::vec3(c.bumpiness / 2.5f), 1); }},
        {"dumps/heightNoise.png",
         [](const Cell& c) { return glm::vec4(glm::vec3(static_cast<float>(c.topZ) / 128), 1); }},
    };
    // The cells were computed once and are read row by row for each image. Brightness is scaled so
    // that a bumpiness of 2.5 or a topZ of 128 gives 1.
    for (const Image& image : images) {
        Bitmap bitmap({size, size});
        for (uint32_t m = 0; m < size; ++m)
            for (uint32_t i = 0; i < size; ++i) bitmap.setLinearColor({i, m}, image.colour(cells[m * size + i]));
        bitmap.writeToPNG(image.path);
    }
}
