/*
 * Fills chunks from z = -16 down with stone or marble and places ore clusters in the stone ones.
 * Each chunk derives the clusters centred in itself and its 26 neighbours from the seed tree and
 * writes just the cells that fall inside it, so a cluster crossing a border comes out whole
 * without any chunk touching another. The cells of a cluster follow one claim order, built in the
 * constructor and only read afterwards. Cluster lists are cached per thread, under a lock shared
 * with the routine that empties idle caches.
 */
#include "worldgen/UndergroundGenerator.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "World/Chunk.h"
#include "World/World.h"
#include "core/JHash.h"
#include "core/cint.h"
#include "worldgen/SurvivalWorldGenerator.h"

namespace {

constexpr uint64_t undergroundKey = 0xC954536927EE68CF;
// Bounds for a chunk's lowest level, both included: marble can occur in the chunks at z = -32 down
// to -128, but not in the one at -16.
constexpr int32_t marbleTop = -17, marbleBottom = -128;
// From this depth down an ore replaces whatever a cell holds.
constexpr int32_t anyRockBelow = -64;

// A thread's cache can outlive a generator, so its keys carry a number that is not reused. An
// address could come back for a new generator with another seed and match old entries.
std::atomic<uint64_t> nextInstanceId{1};

// Maps a cell near the origin to its bit. Each axis is shifted by 32, so offsets from -32 to
// extent - 33 are valid; beyond that, cells would share bits or fall outside the table. Unsigned
// arithmetic lets the subtraction wrap.
uint32_t claimIndex(const glm::ivec3& origin, const glm::ivec3& p) {
    constexpr int extent = UndergroundGenerator::ClusterBuildState::extent;
    auto axis = [](int32_t position, int32_t corner) {
        return static_cast<uint32_t>(static_cast<uint32_t>(position) - static_cast<uint32_t>(corner) + 32u);
    };
    return axis(p.x, origin.x) + extent * (axis(p.y, origin.y) + extent * axis(p.z, origin.z));
}

// Clusters based in recently seen chunks, per thread: each chunk's clusters
// are needed by its 27 neighbours. Entries are values drawn from the seed
// tree, so which of them are cached never changes a result.
struct ClusterCacheKey {
    uint64_t instance;
    glm::ivec3 origin;
    bool operator==(const ClusterCacheKey&) const = default;
};

struct ClusterCacheHash {
    size_t operator()(const ClusterCacheKey& key) const {
        uint64_t h = key.instance * 0x9E3779B97F4A7C15ULL;
        h ^= jhash(static_cast<uint32_t>(key.origin.x)) + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2);
        h ^= jhash(static_cast<uint32_t>(key.origin.y)) + 0x8CB92BA72F3D8DD7ULL + (h << 6) + (h >> 2);
        h ^= jhash(static_cast<uint32_t>(key.origin.z)) + 0x94D049BB133111EBULL + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};

// Counted in chunk origins. The limit is tested once before a chunk's 27 lookups, so a cache can
// exceed it by up to 27 entries.
constexpr size_t clusterCacheLimit = 4096;
// One thread's cache. Its small entries, made among the chunks' cells, would
// keep the pages of its thread's arena from going back to the system when
// the thread has long stopped generating: a round empties each cache not
// used since the round before.
struct ClusterCache {
    // Guards the entries and the flag: the owning thread holds it while it generates, and
    // dropUnusedClusterCaches takes it from whichever thread runs the round.
    std::mutex lock;
    std::unordered_map<ClusterCacheKey, std::vector<UndergroundGenerator::Cluster>, ClusterCacheHash> entries;
    bool used = false;
};

std::mutex cacheListLock;
// Weak pointers, so that the list does not keep the cache of a finished thread alive.
std::vector<std::weak_ptr<ClusterCache>> cacheList;

// The first call in a thread creates and lists its cache and removes the entries of finished
// threads. Later calls take no lock, which is why clustersBasedIn may call this while holding the
// cache's own lock.
ClusterCache& threadClusterCache() {
    thread_local const std::shared_ptr<ClusterCache> cache = [] {
        auto made = std::make_shared<ClusterCache>();
        std::lock_guard<std::mutex> guard(cacheListLock);
        std::erase_if(cacheList, [](const std::weak_ptr<ClusterCache>& entry) { return entry.expired(); });
        cacheList.push_back(made);
        return made;
    }();
    return *cache;
}

} // namespace

UndergroundGenerator::UndergroundGenerator(SurvivalWorldGenerator& generator)
    : generator(generator), node(generator.getNode()(undergroundKey)), instanceId(nextInstanceId.fetch_add(1)) {
    // The arguments after the key are the highest chunk z, the cluster count range and the size
    // range, both ranges inclusive. The order of the calls matters where clusters overlap, since
    // clusters of the same chunk are placed in this order.
    registerOre(0x57FAE252EFD2007B, 0, 2, 3, 8, 16, "main:stoneCopperOre");
    registerOre(0xDDDE98DD47CF8D8B, -32, 3, 3, 10, 16, "main:ironOre");
    registerOre(0xE964E0D120E63D6B, 0, 2, 2, 2, 5, "main:dirt");
    registerOre(0x829DFB9681FEBF5B, 0, 2, 2, 8, 16, "main:coalOre");
    registerOre(0x7C25E8D64E138FC1, -48, 1, 1, 4, 6, "main:leadOreX");
    registerOre(0xDCB107753AD48CE1, 0, 3, 3, 10, 16, "main:stoneTinOre");
    registerOre(0x315B3E80343C8298, -64, 3, 3, 3, 6, "main:siliconOreX");
    registerOre(0x066167ECA0DA8A40, -64, 1, 2, 2, 4, "main:silverOreX");
    registerOre(0x6C30A45BAAE396A9, -144, 1, 1, 3, 10, "main:uraniumOreMantle");
    registerOre(0xF1F3418B51C891CB, -80, 0, 2, 1, 4, "main:diamondOreX");
    registerOre(0x904DDA25662CEC5E, -48, 2, 2, 4, 8, "main:nickelOre");
    registerOre(0xE175F1D390B4D436, -64, 1, 1, 2, 6, "main:goldOreX");

    // The claim order, grown the way a cluster grows: layers of radius 0, 1,
    // 2, ..., each claiming the cells within its radius not claimed before.
    int32_t largest = 0;
    for (const Ore& ore : ores) largest = std::max(largest, ore.maxSize);
    ClusterBuildState state;
    const glm::ivec3 origin(0, 0, 0);
    // Only whole layers are added. With a largest size of 16 the radii 0, 1 and 2 bring the list
    // to 1, 7 and then 33 cells, so no cluster reaches further than 2 blocks from its centre.
    for (int r = 0; static_cast<int32_t>(claimOrder.size()) < largest; ++r) {
        for (int dz = -r; dz <= r; ++dz)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    glm::ivec3 offset(dx, dy, dz);
                    // Cells of the inner layers pass the distance test again at every larger
                    // radius; the claimed bits keep them from being listed twice.
                    if (dx * dx + dy * dy + dz * dz > r * r || isOccupiedByOre(origin, offset, state)) continue;
                    markOccupiedByOre(origin, offset, state);
                    // The loop order is part of the generated world. A cluster of 7 is the centre
                    // and its six direct neighbours, and the eighth cell is the one two below the
                    // centre.
                    claimOrder.push_back(offset);
                }
    }
}

UndergroundGenerator::~UndergroundGenerator() = default;

void UndergroundGenerator::registerOre(uint64_t key, int32_t maxChunkZ, int32_t minClusters, int32_t maxClusters,
                                       int32_t minSize, int32_t maxSize, const std::string& blockName) {
    // The node comes from the key alone, so adding or moving an ore leaves the draws of the others
    // unchanged.
    ores.push_back(Ore{node(key), maxChunkZ, minClusters, maxClusters, minSize, maxSize,
                       generator.getWorld().getBlockId(blockName)});
}

bool UndergroundGenerator::isOccupiedByOre(const glm::ivec3& origin, const glm::ivec3& position,
                                           const ClusterBuildState& state) {
    uint32_t index = claimIndex(origin, position);
    return (state.claimed[index >> 6] >> (index & 63)) & 1;
}

void UndergroundGenerator::markOccupiedByOre(const glm::ivec3& origin, const glm::ivec3& position,
                                             ClusterBuildState& state) {
    uint32_t index = claimIndex(origin, position);
    state.claimed[index >> 6] |= uint64_t(1) << (index & 63);
}

// Appends to the list without clearing it. The result depends only on the seed and the origin, so
// every chunk that asks about this origin finds the same clusters.
void UndergroundGenerator::getClustersBasedInChunk(const glm::ivec3& origin, std::vector<Cluster>& list) const {
    uint64_t index = (static_cast<uint64_t>(jhash(static_cast<uint32_t>(origin.x))) << 32 |
                      jhash(static_cast<uint32_t>(origin.y))) ^
                     jhash(static_cast<uint32_t>(origin.z));
    for (const Ore& ore : ores) {
        // An ore with limit -32 is left out of the chunk at z = -16 and can occur from the one at
        // -32 down.
        if (ore.maxChunkZ < origin.z) continue;
        GeneratorNode n = ore.node(index);
        uint64_t first = n[0];
        // Both bounds can be drawn: 0 to 2 clusters gives first % 3, while equal bounds give a
        // remainder of 0 and so a fixed count.
        uint64_t count = static_cast<uint64_t>(ore.minClusters) +
                         first % static_cast<uint64_t>(ore.maxClusters - ore.minClusters + 1);
        for (uint64_t i = 0; i < count; ++i) {
            // The draw that set the count also describes the first cluster. Taking a fresh one
            // instead would move ores in every existing world.
            uint64_t r = i == 0 ? first : n[i];
            int32_t size = static_cast<int32_t>(r % static_cast<uint64_t>(ore.maxSize - ore.minSize + 1)) + ore.minSize;
            if (size == 0) continue;
            // Four bits per axis keep the centre inside the chunk, which is what limits the search
            // to direct neighbours.
            glm::ivec3 centre(wrappedSum(origin.x, static_cast<int32_t>((r >> 32) & 15)),
                              wrappedSum(origin.y, static_cast<int32_t>((r >> 36) & 15)),
                              wrappedSum(origin.z, static_cast<int32_t>((r >> 40) & 15)));
            list.push_back(Cluster{ore.blockId, size, centre, GeneratorNode(r)});
        }
    }
}

// The caller must hold the lock of this thread's cache. The reference stays valid while other
// origins are added, but not once the entries are cleared.
const std::vector<UndergroundGenerator::Cluster>& UndergroundGenerator::clustersBasedIn(
    const glm::ivec3& origin) const {
    auto [entry, inserted] = threadClusterCache().entries.try_emplace(ClusterCacheKey{instanceId, origin});
    if (inserted) getClustersBasedInChunk(origin, entry->second);
    return entry->second;
}

void UndergroundGenerator::generate(Chunk& chunk) {
    const Chunk::Position& position = chunk.getPosition();
    int32_t ox = position.x, oy = position.y, oz = position.z;
    if (oz > -16) return;
    bool marble = false;
    if (oz >= marbleBottom && oz <= marbleTop) {
        // Shifting by 5 gives neighbouring chunks a common draw: marble comes in blocks of 32 a
        // side, each with a chance of 20 in 100. Chunks at z = -64 and -48 both have index -2.
        GeneratorNode region = node(static_cast<uint64_t>(static_cast<uint32_t>(ox >> 5)) << 32 |
                                    static_cast<uint32_t>(oy >> 5));
        marble = region[static_cast<uint32_t>(oz >> 5)] % 100 < 20;
    }
    // The chunk at -16 keeps what the terrain stage wrote.
    if (oz != -16) chunk.prefill(marble ? generator.getMarbleId() : generator.getStoneId(), 0);
    // A marble chunk gets no ores at all, so a cluster reaching in from a stone neighbour is cut
    // off at the border.
    if (!marble) generateOres(chunk);
}

void UndergroundGenerator::generateOres(Chunk& chunk) {
    const Chunk::Position& position = chunk.getPosition();
    glm::ivec3 origin(position.x, position.y, position.z);
    // Kept per thread so that its memory is reused; it still holds the previous chunk's clusters
    // until cleared.
    thread_local std::vector<Cluster> list;
    list.clear();
    list.reserve(2048);
    ClusterCache& cache = threadClusterCache();
    // Held until the chunk is finished, so a round that empties caches cannot remove entries while
    // they are being copied.
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.used = true;
    if (cache.entries.size() > clusterCacheLimit) cache.entries.clear();
    // Cells lie at most 2 blocks from a centre, so the chunk and its 26 neighbours cover every
    // cluster that can reach in.
    for (int32_t a : {-16, 0, 16})
        for (int32_t b : {-16, 0, 16})
            for (int32_t c : {-16, 0, 16}) {
                const std::vector<Cluster>& based =
                    clustersBasedIn({wrappedSum(origin.x, a), wrappedSum(origin.y, b), wrappedSum(origin.z, c)});
                list.insert(list.end(), based.begin(), based.end());
            }
    for (const Cluster& cluster : list) generateCluster(chunk, cluster);
}

void UndergroundGenerator::generateCluster(Chunk& chunk, const Cluster& cluster) const {
    const Chunk::Position& position = chunk.getPosition();
    int32_t ox = position.x, oy = position.y, oz = position.z;
    int stoneId = generator.getStoneId();
    // Every chunk the cluster touches places the same cells of it: its first
    // `size` cells in claim order, whether or not they lie in this chunk.
    size_t cells = std::min(static_cast<size_t>(cluster.size), claimOrder.size());
    // Offsets wrap at 32 bits, as world coordinates do.
    auto offset = [](int32_t centre, int32_t delta, int32_t corner) {
        return static_cast<int32_t>(static_cast<uint32_t>(centre) + static_cast<uint32_t>(delta) -
                                    static_cast<uint32_t>(corner));
    };
    for (size_t k = 0; k < cells; ++k) {
        glm::ivec3 local(offset(cluster.position.x, claimOrder[k].x, ox), offset(cluster.position.y, claimOrder[k].y, oy),
                         offset(cluster.position.z, claimOrder[k].z, oz));
        // As unsigned numbers, negative coordinates become huge, so one comparison rejects both
        // sides. A cell at local x = 16 is skipped here and placed as x = 0 by the next chunk.
        if (static_cast<uint32_t>(local.x) > 15 || static_cast<uint32_t>(local.y) > 15 ||
            static_cast<uint32_t>(local.z) > 15)
            continue;
        // In chunks from z = -80 down a later cluster overwrites an earlier one. Higher up only
        // stone is replaced, so the first cluster keeps the cell and the air or soil of the chunk
        // at -16 stays.
        if (oz < anyRockBelow || chunk.getBlockAndMeta(local).first == stoneId)
            chunk.setBlockAndMeta(local, cluster.blockId, 0);
    }
}

size_t UndergroundGenerator::dropUnusedClusterCaches() {
    std::vector<std::shared_ptr<ClusterCache>> caches;
    {
        // The list lock covers only the copying. Waiting for a cache while holding it would also
        // hold up threads that are just creating theirs.
        std::lock_guard<std::mutex> guard(cacheListLock);
        for (const std::weak_ptr<ClusterCache>& entry : cacheList)
            if (auto cache = entry.lock()) caches.push_back(cache);
    }
    size_t dropped = 0;
    for (const std::shared_ptr<ClusterCache>& cache : caches) {
        std::lock_guard<std::mutex> guard(cache->lock);
        // A cache used since the last round only loses its mark here; it is emptied in the
        // following round if it stays idle. The result counts emptied caches, not entries.
        if (!cache->used && !cache->entries.empty()) {
            // Swapped out so that the table's buckets go too.
            decltype(cache->entries)().swap(cache->entries);
            ++dropped;
        }
        cache->used = false;
    }
    return dropped;
}
