/*
 * Fills the bottom three levels of the chunks at layerZ and sets at most one crystal in a chunk
 * below them, leaving higher chunks alone. For a crystal it first gathers the free cells that
 * touch a solid block of the same chunk, then lets a node derived from the chunk's position choose
 * the kind and the place. The same seed and chunk contents thus give the same crystal, whichever
 * thread runs.
 */
#include "worldgen/MantleGenerator.h"

#include <array>
#include <vector>

#include "World/Chunk.h"
#include "World/World.h"
#include "core/Side.h"
#include "worldgen/SurvivalWorldGenerator.h"

namespace {

constexpr uint64_t mantleKey = 0x242E5B1A33BE67F7;
constexpr int32_t layerZ = -128;

struct Candidate {
    glm::ivec3 cell;
    int side;
};

} // namespace

MantleGenerator::MantleGenerator(SurvivalWorldGenerator& generator)
    : generator(generator), node(generator.getNode()(mantleKey)) {
    const World& world = generator.getWorld();
    ringwooditeId = world.getBlockId("main:ringwoodite");
    quartzId = world.getBlockId("main:quartzCrystal");
    emeraldId = world.getBlockId("main:emeraldCrystal");
    lapisId = world.getBlockId("main:lapisCrystal");
}

void MantleGenerator::generate(Chunk& chunk) {
    const Chunk::Position& origin = chunk.getPosition();
    int32_t ox = origin.x, oy = origin.y, oz = origin.z;
    if (oz == layerZ) {
        for (int z = 0; z < 3; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) chunk.setBlockAndMeta({x, y, z}, ringwooditeId, 0);
        return;
    }
    if (oz > layerZ) return;

    // A chunk whose palette holds no air has no free cell.
    const DenseArray& palette = chunk.getPalette();
    bool anyAir = palette.getNumEntries() == 0;
    // An entry holds the block id above its low 8 bits, so a zero there is air whatever the meta.
    for (uint32_t k = 0; k < palette.getNumEntries() && !anyAir; ++k) anyAir = palette.get(k) >> 8 == 0;
    if (!anyAir) return;

    // Free cells next to rock; the last row, column and level are not scanned.
    static const std::array<glm::ivec3, 6> offsets = [] {
        std::array<glm::ivec3, 6> out;
        for (Side side : Side::all) out[side.asNumber()] = glm::ivec3(side.out());
        return out;
    }();
    // One list per thread, as several generate at once; it still holds the previous chunk's cells
    // until cleared.
    thread_local std::vector<Candidate> candidates;
    candidates.clear();
    for (int z = 0; z < 15; ++z) {
        for (int y = 0; y < 15; ++y) {
            for (int x = 0; x < 15; ++x) {
                glm::ivec3 cell(x, y, z);
                if (chunk.getBlockAndMeta(cell).first != 0) continue;
                for (Side side : Side::all) {
                    glm::ivec3 neighbour = cell + offsets[side.asNumber()];
                    if (neighbour.x < 0 || neighbour.y < 0 || neighbour.z < 0 || neighbour.x > 15 ||
                        neighbour.y > 15 || neighbour.z > 15)
                        continue;
                    // A cell touching several solid blocks is entered once for each, which makes
                    // it likelier to be chosen.
                    if (chunk.getBlockAndMeta(neighbour).first != 0) candidates.push_back({cell, side.asNumber()});
                }
            }
        }
    }
    if (candidates.empty()) return;

    // The casts to 32 bits stop a negative oy from spreading its sign over the half that holds ox.
    GeneratorNode n = node(static_cast<uint64_t>(static_cast<uint32_t>(ox)) << 32 | static_cast<uint32_t>(oy))(
        static_cast<uint32_t>(oz));
    // Out of 100 values, 20 give quartz, 30 emerald and 50 lapis.
    uint64_t c = n.getSeed() % 100;
    int crystal = c < 20 ? quartzId : c < 50 ? emeraldId : lapisId;
    const Candidate& chosen = candidates[n[0] % candidates.size()];
    chunk.setBlockAndMeta(chosen.cell, crystal, static_cast<uint8_t>(chosen.side));
}
