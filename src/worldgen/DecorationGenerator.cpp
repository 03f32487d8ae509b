/*
 * Picks the decorations of a chunk column once, keeps the list in a sharded cache, and builds from
 * it the blocks that fall into a requested chunk. generate goes through nine lists around the
 * chunk; each comes from listAt, which has computePlacements fill it on first use. Tunnels are
 * checked only afterwards, in generateSpawnedFromChunk and getPlacements, so a list may still hold
 * bases whose surface was carved away.
 */
#include "worldgen/DecorationGenerator.h"

#include <algorithm>
#include <mutex>

#include "World/Chunk.h"
#include "worldgen/SurvivalWorldGenerator.h"
#include "worldgen/TerrainGenerator.h"
#include "worldgen/TunnelGenerator.h"

namespace decorationgenerator_detail {
constexpr uint64_t decorationKey = 0x0BBD9150474C3FBC;
} // namespace decorationgenerator_detail

// The height range lets generateSpawnedFromChunk skip a whole list without looking at its
// placements.
struct DecorationGenerator::ColumnList {
    std::vector<Placement> placements;
    int32_t lowZ = 0, highZ = -1; // the bases' range; empty when low > high
};

DecorationGenerator::DecorationGenerator(SurvivalWorldGenerator& generator)
    : generator(generator), node(generator.getNode()(decorationgenerator_detail::decorationKey)) {
    registry.registerAllDecorations(generator.getWorld());
}

// Defined here because the unique_ptr in ListSlot can delete a ColumnList only where that type is
// complete.
DecorationGenerator::~DecorationGenerator() = default;

void DecorationGenerator::generate(Chunk& chunk) {
    const Chunk::Position& origin = chunk.getPosition();
    // Bases start at level 0, since computePlacements skips surfaces below -1, and maxReach goes 8
    // down. Level -8 lies in the chunk at -16, so deeper chunks get nothing.
    if (origin.z < -16) return;
    Decoration::Builder builder(generator, chunk);
    // One ring of neighbours is enough because the sideways reach of 8 is less than a chunk's
    // width.
    for (int a : {-16, 0, 16})
        for (int b : {-16, 0, 16}) generateSpawnedFromChunk(builder, origin.x + a, origin.y + b);
}

void DecorationGenerator::generateSpawnedFromChunk(Decoration::Builder& builder, int32_t cx, int32_t cy) {
    using namespace decorationgenerator_detail;
    const std::shared_ptr<const ColumnList> kept = listAt(cx, cy);
    const ColumnList& list = *kept;
    const World::Position& origin = builder.getOrigin();
    int32_t oz = origin.z;
    constexpr Decoration::Reach most = Decoration::maxReach;
    // With bases from 10 to 20, chunks that start above 60 or end below 2 are skipped.
    if (list.placements.empty() || list.highZ + most.up < oz || list.lowZ - most.down > oz + 15) return;
    const auto& decorations = registry.getDecorations();
    const std::vector<Decoration::Reach>& reaches = registry.getReaches();
    for (const Placement& p : list.placements) {
        // Wrapped offsets of the base from the chunk's first cell. A
        // decoration out of reach of the chunk would place nothing in it, so
        // its tunnel check (which may carve a cave region) is not made.
        auto dx = static_cast<int32_t>(static_cast<uint32_t>(p.x) - static_cast<uint32_t>(int32_t(origin.x)));
        auto dy = static_cast<int32_t>(static_cast<uint32_t>(p.y) - static_cast<uint32_t>(int32_t(origin.y)));
        auto dz = static_cast<int32_t>(static_cast<uint32_t>(p.z) - static_cast<uint32_t>(oz));
        const Decoration::Reach& reach = reaches[p.decoration];
        // A base below the chunk gets in by reaching up, one above it by reaching down. A boulder,
        // with 5 each way, passes for dz from -5 to 20.
        if (dx < -reach.sideways || dx > 15 + reach.sideways || dy < -reach.sideways || dy > 15 + reach.sideways ||
            dz < -reach.up || dz > 15 + reach.down)
            continue;
        if (isCarved(p)) continue;
        decorations[p.decoration]->build(builder, GeneratorNode(p.seed), {p.x, p.y, p.z});
    }
}

bool DecorationGenerator::isCarved(const Placement& placement) {
    // The cell under the base is the surface block that the decoration stands on.
    return generator.getTunnels().isInsideTunnel({placement.x, placement.y, placement.z - 1});
}

std::vector<DecorationGenerator::Placement> DecorationGenerator::getPlacements(int32_t cx, int32_t cy) {
    std::vector<Placement> built;
    for (const Placement& p : listAt(cx, cy)->placements)
        if (!isCarved(p)) built.push_back(p);
    return built;
}

std::shared_ptr<const DecorationGenerator::ColumnList> DecorationGenerator::listAt(int32_t cx, int32_t cy) {
    uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32 | static_cast<uint32_t>(cy);
    // The low four bits of a chunk column's coordinates are zero, so they are shifted out. Without
    // the factor 7, every column with cx equal to cy would land in shard 0.
    Shard& shard = shards[(static_cast<uint32_t>(cx) >> 4 ^ (static_cast<uint32_t>(cy) >> 4) * 7) % shards.size()];
    std::shared_ptr<ListSlot> slot = shard.lists.get(key);
    // The terrain grid first, outside the once: threads that need it share
    // its computation instead of waiting for one of them.
    constexpr int32_t corner = ~(TerrainGenerator::gridSize - 1);
    generator.getTerrain().gridAt(cx & corner, cy & corner);
    std::call_once(slot->computed, [&] { slot->list = computePlacements(cx, cy); });
    // This pointer shares ownership of the slot while pointing at the list inside it.
    return std::shared_ptr<const ColumnList>(slot, slot->list.get());
}

size_t DecorationGenerator::dropUnusedLists() {
    size_t dropped = 0;
    for (Shard& shard : shards) dropped += shard.lists.dropUnused();
    return dropped;
}

size_t DecorationGenerator::getKeptLists() const {
    size_t kept = 0;
    for (const Shard& shard : shards) kept += shard.lists.size();
    return kept;
}

std::unique_ptr<const DecorationGenerator::ColumnList> DecorationGenerator::computePlacements(int32_t cx, int32_t cy) {
    auto list = std::make_unique<ColumnList>();
    GeneratorNode columnsNode =
        node(static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32 | static_cast<uint32_t>(cy));
    TerrainGenerator& terrain = generator.getTerrain();
    const auto& decorations = registry.getDecorations();
    // A chunk column lies inside one terrain grid.
    auto grid = terrain.gridAt(cx & ~(TerrainGenerator::gridSize - 1), cy & ~(TerrainGenerator::gridSize - 1));
    for (int32_t j = 0; j < 16; ++j) {
        for (int32_t i = 0; i < 16; ++i) {
            int32_t x = static_cast<int32_t>(static_cast<uint32_t>(cx) + static_cast<uint32_t>(i));
            int32_t y = static_cast<int32_t>(static_cast<uint32_t>(cy) + static_cast<uint32_t>(j));
            const TerrainGenerator::Cell& cell =
                grid->cells[static_cast<size_t>(y & (TerrainGenerator::gridSize - 1)) * TerrainGenerator::gridSize +
                            (x & (TerrainGenerator::gridSize - 1))];
            if (cell.topZ < -1) continue;
            GeneratorNode column = columnsNode(static_cast<uint64_t>(16 * j + i));
            double h = static_cast<double>(column.getSeed() & 0xFFFF) / 65535.0;
            // The densities divide the range from 0 to 1 into consecutive slices. With densities
            // 64 and 128, h = 0.4 misses the first slice of 0.25, drops to 0.15 and falls into the
            // second of 0.5; from 0.75 up the column stays bare. If the slices add up to more than
            // 1, the later decorations lose out.
            for (uint32_t k = 0; k < decorations.size(); ++k) {
                double d = decorations[k]->getAverageDensity(cell, column) / 256.0;
                if (h < d) {
                    int32_t z = cell.topZ + 1;
                    list->placements.push_back({x, y, z, k, column.getSeed()});
                    // The first base sets both bounds; otherwise the initial 0 would stay in the
                    // range as if a base stood there.
                    if (list->lowZ > list->highZ) list->lowZ = list->highZ = z;
                    list->lowZ = std::min(list->lowZ, z);
                    list->highZ = std::max(list->highZ, z);
                    break;
                }
                h -= d;
            }
        }
    }
    return list;
}
