#pragma once
// Survival generation stage: surface, soil, stone and sea water of the chunks
// from z = -16 up. Every block column gets a terrain cell (surface height,
// climate, surface blocks), computed 256 × 256 columns at a time; the grids
// last asked for are kept, so that later stages read the same cells without
// computing them again. Sea level is z = 0.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "worldgen/GeneratorNode.h"
#include "worldgen/GridCache.h"
#include "worldgen/Perlin2D.h"

class Chunk;
class SurvivalWorldGenerator;

class TerrainGenerator {
public:
    // One block column.
    struct Cell {
        int32_t topZ;          // z of the surface block
        float temperature;     // about 0 to 1
        float humidity;        // about 0 to 1
        float fertility;       // about 0 to 1
        float bumpiness;       // 0.1 to 3.6
        float vegetation;      // 0 to 0.75
        int32_t topBlock;      // surface block above sea level; bandedClay for sand turning into clay bands
        int32_t soilBlock;     // the levels from z = 0 up to the surface
        int32_t seaFloorBlock; // the surface block below z = -1
        int32_t fluidBlock;    // the sea
    };
    // The block value of sand that turns into bands of clay above z = 32.
    static constexpr int32_t bandedClay = -1;

    static constexpr int gridSize = 256;
    // The cells of 256 × 256 columns from a corner whose x and y are
    // multiples of 256; column (x, y) at (y & 255) × 256 + (x & 255). Left
    // uninitialised when made: computing a grid writes every cell.
    struct TerrainGrid {
        Cell cells[gridSize * gridSize];
    };

    // Colour names of the clay bands, from z = 33 upward, three levels each.
    static const char* const clayColorBands[6];

    // Makes the noises; writes the noise images into "dumps" when the dump
    // flag is set.
    explicit TerrainGenerator(SurvivalWorldGenerator& generator);
    ~TerrainGenerator();

    // Grids kept at once (2.6 MB each): a few players' surroundings.
    static constexpr size_t maxKeptGrids = 32;

    // The cell of a block column, its grid computed when not kept.
    Cell getCell(int32_t x, int32_t y);
    int32_t getTopZ(int32_t x, int32_t y) { return getCell(x, y).topZ; }
    // The topZ of size × size columns from (x0, y0), row by row (y outer),
    // coordinates wrapping at 32 bits; each grid involved is looked up once.
    void getTopZArea(int32_t x0, int32_t y0, int size, int32_t* out);
    // Writes only into the given chunk; called from several threads at once.
    void generate(Chunk& chunk);

    // The grid whose first column is (gx, gy) (multiples of 256), computed
    // when it is not kept. Several threads may ask at once: a grid is
    // computed once, in strips shared by the threads that need it, and
    // threads that need other grids are not held up.
    std::shared_ptr<const TerrainGrid> gridAt(int32_t gx, int32_t gy);
    size_t getKeptGrids() const { return grids.size(); }
    // Drops the grids not asked for since the previous call.
    size_t dropUnusedGrids() { return grids.dropUnused(); }

    // Fills countX × countY cells of the columns (x0 + step i, y0 + step m),
    // row by row (m outer). A grid is the case step 1, 256 × 256.
    void computeCells(int32_t x0, int32_t y0, uint32_t step, uint32_t countX, uint32_t countY, Cell* out) const;
    // The topZ of the same cells alone, without the climate and blocks the
    // heights do not depend on and without keeping a grid.
    void computeTopZ(int32_t x0, int32_t y0, uint32_t step, uint32_t countX, uint32_t countY, int32_t* out) const;

    // The surface blocks of a cell whose height and climate are set, from the
    // exponents e1 (0 to 4) and e2 (0 to 2) of its height.
    void applySurfaceRules(Cell& cell, float e1, float e2) const;
    // The block id and meta of level z of a column; air is (0, 0).
    std::pair<int, uint8_t> blockAt(const Cell& cell, int32_t z) const;

    // Value / step split into an integer part and a fraction of the same
    // sign; the fraction raised to `power` (keeping its sign), the parts
    // added and multiplied by step. `inverseStep` is 1 / step.
    static float erode(float value, float power, float step, float inverseStep);

private:
    struct GridSlot;

    // The noise planes of the heights (their order in TerrainGenerator.cpp),
    // each countX × countY samples.
    void sampleHeightPlanes(int32_t x0, int32_t y0, uint32_t step, uint32_t countX, uint32_t countY,
                            float* planes) const;

    // Computes strips of the slot's grid until none is left, then waits
    // until the strips others took are done too.
    void computeGridAt(GridSlot& slot, int32_t gx, int32_t gy) const;
    void writeNoiseImages() const;

    SurvivalWorldGenerator& generator;
    GeneratorNode node;
    Perlin2D temperatureNoise, humidityNoise, fertilityNoise, bumpinessNoise, vegetationNoise;
    Perlin2D firstExponentNoise, secondExponentNoise, heightNoise, jitterNoise;

    int grassId, dirtId, clayId, waterId, stoneId, limestoneId, basaltId, graniteId, sandId;
    int clayBandIds[6];

    // By corner, x in the high half of the key.
    GridCache<uint64_t, GridSlot> grids{maxKeptGrids};
};
