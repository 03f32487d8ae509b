#pragma once
// Survival generation stage: caves, chains of overlapping spheres carved into
// what the terrain and underground stages made. Tunnels start in regions of
// 256 × 256 × 256 blocks, drawn from the seed tree; the carved cells of a
// region are computed into a bit grid, the same every time, and the grids
// last asked for are kept, so every chunk sees the same tunnels whichever is
// generated first.
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "worldgen/GeneratorNode.h"
#include "worldgen/GridCache.h"

class Chunk;
class SurvivalWorldGenerator;

class TunnelGenerator {
public:
    struct TunnelSegment {
        double radius = 0; // 4 to 9
        double dx = 0, dy = 0, dz = 0;
    };

    struct Tunnel {
        int32_t x = 0, y = 0, z = 0;
        double dx = 0, dy = 0, dz = 0;
        int32_t segmentCount = 0; // 64 to 109
        // Filled in groups of eight, so up to 112 are written.
        std::array<TunnelSegment, 128> segments;
    };

    // One bit per block of a region, index x + 256 y + 65536 z relative to
    // its corner; set means carved. It is computed in slabs of levels, shared
    // by every thread that needs it before it is ready; a single slab can be
    // carved on its own.
    class CaveGrid {
    public:
        static constexpr int size = 256;
        static constexpr int slabLevels = 16;
        static constexpr int numSlabs = size / slabLevels;
        enum SlabState : uint8_t { Free = 0, Carving = 1, Carved = 2 };

        bool get(const glm::ivec3& p) const { return (bits[wordOf(p)] >> (indexOf(p) & 63)) & 1; }
        void set(const glm::ivec3& p, bool value);
        // Every position inside the grid within `radius` of `center` (both
        // relative to the corner).
        void carveSphere(const glm::dvec3& center, double radius) { carveSphere(center, radius, 0, size - 1); }
        // The part of the sphere in the levels from lowZ to highZ.
        void carveSphere(const glm::dvec3& center, double radius, int lowZ, int highZ);

        // Each slab is carved by the one thread that claims it.
        std::array<std::atomic<uint8_t>, numSlabs> slabs{};
        std::mutex lock;
        // Told after each carved slab.
        std::condition_variable finished;
        int slabsDone = 0; // guarded by lock
        std::atomic<bool> ready{false};

    private:
        static uint32_t indexOf(const glm::ivec3& p) {
            return static_cast<uint32_t>(p.x) | static_cast<uint32_t>(p.y) << 8 | static_cast<uint32_t>(p.z) << 16;
        }
        static uint32_t wordOf(const glm::ivec3& p) { return indexOf(p) >> 6; }

        std::vector<uint64_t> bits = std::vector<uint64_t>(size * size * size / 64);
    };

    // Region grids kept at once (2 MB each).
    static constexpr size_t maxKeptGrids = 32;

    explicit TunnelGenerator(SurvivalWorldGenerator& generator);

    // Writes only into the given chunk; called from several threads at once.
    void generate(Chunk& chunk);
    // Whether the block at a world position is carved; false above z = 31.
    bool isInsideTunnel(const glm::ivec3& position);

    // The eight segments encoded in one value, segment k from the value
    // shifted right by 8 k.
    static void decodeSegments(TunnelSegment* segments, uint64_t value);
    // Appends the kept tunnels that start in the region holding the corner.
    void computeTunnelsAt(std::vector<Tunnel>& list, const glm::ivec3& region) const;
    // The region whose corner is (rx, ry, rz), computed when not kept.
    std::shared_ptr<CaveGrid> gridAt(int32_t rx, int32_t ry, int32_t rz);
    size_t getKeptGrids() const { return grids.size(); }
    // Drops the grids not asked for since the previous call.
    size_t dropUnusedGrids() { return grids.dropUnused(); }

private:
    // The region's entry, made empty when new.
    std::shared_ptr<CaveGrid> findGrid(int32_t rx, int32_t ry, int32_t rz);
    // Carves the slab unless another thread claimed it; lists the tunnels
    // into `tunnels` first when it is empty.
    void carveSlab(CaveGrid& grid, std::vector<Tunnel>& tunnels, int32_t gx, int32_t gy, int32_t gz, int slab) const;
    // Carves slabs of the grid until none is left, then waits until the slabs
    // others took are done too.
    void computeGridAt(CaveGrid& grid, int32_t gx, int32_t gy, int32_t gz) const;

    static void carveTunnels(CaveGrid& grid, const std::vector<Tunnel>& tunnels, int32_t gx, int32_t gy, int32_t gz,
                             int lowZ, int highZ);

    SurvivalWorldGenerator& generator;
    GeneratorNode node;
    struct RegionHash {
        size_t operator()(const glm::ivec3& corner) const {
            return std::hash<uint64_t>()((uint64_t(uint32_t(corner.x)) << 40) ^ (uint64_t(uint32_t(corner.y)) << 16) ^
                                         uint64_t(uint32_t(corner.z) >> 8));
        }
    };
    GridCache<glm::ivec3, CaveGrid, RegionHash> grids{maxKeptGrids};
};
