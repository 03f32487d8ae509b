#pragma once
// Survival generation stage: trees, plants, boulders and oil reservoirs on
// top of the surface. At most one decoration per block column, drawn from
// the column's own node of the seed tree; a decoration whose column lies in a
// neighbouring chunk column is built again, clipped, into every chunk it
// reaches.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "worldgen/Decoration.h"
#include "worldgen/DecorationRegistry.h"
#include "worldgen/GeneratorNode.h"
#include "worldgen/GridCache.h"

class Chunk;
class SurvivalWorldGenerator;

class DecorationGenerator {
public:
    // One decoration chosen for a column: its base and its node.
    struct Placement {
        int32_t x, y, z;
        uint32_t decoration; // index into the registry's list
        uint64_t seed;       // the column node
    };

    explicit DecorationGenerator(SurvivalWorldGenerator& generator);
    ~DecorationGenerator();

    // Writes only into the given chunk; called from several threads at once.
    void generate(Chunk& chunk);
    // Builds into the builder's chunk the decorations of the chunk column
    // whose first column is (cx, cy).
    void generateSpawnedFromChunk(Decoration::Builder& builder, int32_t cx, int32_t cy);
    // The decorations built in a chunk column, in column order (y outer).
    std::vector<Placement> getPlacements(int32_t cx, int32_t cy);

    const DecorationRegistry& getRegistry() const { return registry; }
    const GeneratorNode& getNode() const { return node; }

    // Chunk-column lists kept at once (a few hundred bytes each).
    static constexpr size_t maxKeptLists = 4096;

    // Drops the kept lists nobody asked for since the previous call; answers
    // how many went.
    size_t dropUnusedLists();
    size_t getKeptLists() const;

private:
    // The decorations chosen for the columns of a chunk column, before the
    // tunnel check: computed when not kept, the same every time; the lists
    // last asked for are kept. A base whose surface a tunnel carved is
    // dropped only when a chunk within its reach is built, so that the cave
    // regions of chunk columns beside those generated are not computed for
    // nothing.
    bool isCarved(const Placement& placement);
    struct ColumnList;
    // A list computed once, by the first thread that needs it; the others
    // that need it meanwhile wait for it.
    struct ListSlot {
        std::once_flag computed;
        std::unique_ptr<const ColumnList> list;
    };
    static constexpr size_t shardCount = 64;
    struct Shard {
        GridCache<uint64_t, ListSlot> lists{maxKeptLists / shardCount};
    };

    std::unique_ptr<const ColumnList> computePlacements(int32_t cx, int32_t cy);
    // The list stays whole for its holder after the cache dropped it.
    std::shared_ptr<const ColumnList> listAt(int32_t cx, int32_t cy);

    SurvivalWorldGenerator& generator;
    GeneratorNode node;
    DecorationRegistry registry;
    std::array<Shard, shardCount> shards;
};
