#pragma once
// Survival generation stage: stone, or marble in a fifth of the regions of
// the upper underground, in every chunk from z = -32 down, and ore clusters
// grown into stone from the ore table (also into the chunk at z = -16 that
// the terrain stage filled).
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "worldgen/GeneratorNode.h"

class Chunk;
class SurvivalWorldGenerator;

class UndergroundGenerator {
public:
    // One row of the ore table.
    struct Ore {
        GeneratorNode node;
        int32_t maxChunkZ;   // clusters are based only in chunks whose origin z is at most this
        int32_t minClusters; // clusters based in one chunk
        int32_t maxClusters;
        int32_t minSize; // cells of one cluster
        int32_t maxSize;
        int32_t blockId;
    };

    struct Cluster {
        int32_t blockId;
        int32_t size;
        glm::ivec3 position; // world position of its centre
        GeneratorNode node;
    };

    // The cells a cluster claimed, in the box from -32 to +47 blocks around a
    // chunk origin on each axis.
    struct ClusterBuildState {
        static constexpr int extent = 80;
        int32_t remaining = 0;
        std::vector<uint64_t> claimed = std::vector<uint64_t>(extent * extent * extent / 64);
    };

    explicit UndergroundGenerator(SurvivalWorldGenerator& generator);
    ~UndergroundGenerator();

    // Writes only into the given chunk; called from several threads at once.
    void generate(Chunk& chunk);

    // Appends the clusters based in the chunk at `origin`.
    void getClustersBasedInChunk(const glm::ivec3& origin, std::vector<Cluster>& list) const;
    // A position's bit in a claim set around the chunk at `origin`; the
    // position must lie in the set's box.
    static bool isOccupiedByOre(const glm::ivec3& origin, const glm::ivec3& position, const ClusterBuildState& state);
    static void markOccupiedByOre(const glm::ivec3& origin, const glm::ivec3& position, ClusterBuildState& state);

    const std::vector<Ore>& getOres() const { return ores; }
    // Cell offsets from a cluster's centre in the order a cluster claims
    // them: layer by layer of growing radius, each layer scanned dz, dy, dx
    // ascending. A cluster of size n is the first n of them.
    const std::vector<glm::ivec3>& getClaimOrder() const { return claimOrder; }
    // Empties the per-thread caches of clusters (of every generator) that
    // were not used since the previous call; answers how many.
    static size_t dropUnusedClusterCaches();

private:
    void registerOre(uint64_t key, int32_t maxChunkZ, int32_t minClusters, int32_t maxClusters, int32_t minSize,
                     int32_t maxSize, const std::string& blockName);
    void generateOres(Chunk& chunk);
    void generateCluster(Chunk& chunk, const Cluster& cluster) const;
    // The clusters based in one chunk, from this thread's cache when recent;
    // generateOres holds the cache's lock.
    const std::vector<Cluster>& clustersBasedIn(const glm::ivec3& origin) const;

    SurvivalWorldGenerator& generator;
    GeneratorNode node;
    std::vector<Ore> ores;
    std::vector<glm::ivec3> claimOrder;
    // Tells this generator's entries in the per-thread caches from those of
    // generators that lived before at the same address.
    uint64_t instanceId;
};
