/*
 * Carves caves by walking tunnels through bit grids of 256 blocks a side and then clearing the
 * marked cells of a chunk. A grid is filled slab by slab: the thread that claims a slab lists the
 * tunnels starting in the 27 regions around the grid and carves the part of their spheres within
 * the slab's levels. Chunk generation waits for the whole grid, while the single position test
 * waits for one slab only. Slab states, the lock and the ready flag coordinate the threads, and
 * bits may be read only once their slab is marked as carved.
 */
#include "worldgen/TunnelGenerator.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <glm/geometric.hpp>

#include "World/Chunk.h"
#include "core/cint.h"
#include "worldgen/SurvivalWorldGenerator.h"
#include "worldgen/TerrainGenerator.h"

namespace {

constexpr uint64_t tunnelKey = 0x9AFD3B72B3555719;
// Clears the low eight bits, which rounds down for negative coordinates too: -1 belongs to the
// region at -256, and the inverted mask gives its local coordinate 255.
constexpr int32_t regionMask = ~(TunnelGenerator::CaveGrid::size - 1);

// The steering vector of each segment code.
constexpr double steering[8][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0}, {0, -1, 0},
                                   {0, 0, 1},  {0, 0, -1}, {1, 1, 0}, {-1, -1, 0}};

// The largest squared distance whose square root is still at most r, so
// that comparing squares decides exactly as comparing distances would.
double squaredLimit(double r) {
    // Steps up one representable double at a time, because square roots are rounded. For r = 4 the
    // double just above 16 still has a root that rounds to 4, so it counts as inside.
    double limit = r * r;
    for (;;) {
        double next = std::nextafter(limit, INFINITY);
        if (std::sqrt(next) > r) return limit;
        limit = next;
    }
}

} // namespace

// The coordinates must be 0 to 255, since the index joins them by bits. Position (70, 1, 0) has
// index 326, which is bit 6 of word 5. The update is not atomic, so two threads must not write the
// same word.
void TunnelGenerator::CaveGrid::set(const glm::ivec3& p, bool value) {
    uint64_t bit = uint64_t(1) << (indexOf(p) & 63);
    if (value)
        bits[wordOf(p)] |= bit;
    else
        bits[wordOf(p)] &= ~bit;
}

void TunnelGenerator::CaveGrid::carveSphere(const glm::dvec3& c, double r, int lowZ, int highZ) {
    int lo[3], hi[3];
    for (int axis = 0; axis < 3; ++axis) {
        // The bounds are compared as doubles and clamped before the casts, so a sphere partly or
        // wholly outside the grid never yields an index out of range.
        double low = std::floor(c[axis] - r), high = std::floor(c[axis] + r);
        double first = axis == 2 ? lowZ : 0, last = axis == 2 ? highZ : size - 1;
        if (high < first || low > last) return;
        lo[axis] = static_cast<int>(std::max(first, low));
        hi[axis] = static_cast<int>(std::min(last, high));
    }
    double limit = squaredLimit(r);
    for (int z = lo[2]; z <= hi[2]; ++z) {
        double dz = z - c.z;
        for (int y = lo[1]; y <= hi[1]; ++y) {
            double dy = y - c.y;
            // A row of 256 cells fills exactly four words, so each row starts on a word boundary
            // and x >> 6 picks the word within it. A slab therefore never shares a word with
            // another, which lets threads carve different slabs without locking.
            uint64_t* row = bits.data() + ((static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(z) << 16) >> 6);
            for (int x = lo[0]; x <= hi[0]; ++x) {
                double dx = x - c.x;
                // The squared length in the order a dot product sums it.
                double d2 = dx * dx + dy * dy;
                d2 += dz * dz;
                if (d2 <= limit) row[x >> 6] |= uint64_t(1) << (x & 63);
            }
        }
    }
}

TunnelGenerator::TunnelGenerator(SurvivalWorldGenerator& generator)
    : generator(generator), node(generator.getNode()(tunnelKey)) {}

void TunnelGenerator::decodeSegments(TunnelSegment* segments, uint64_t value) {
    for (int k = 0; k < 8; ++k) {
        // The shifted value is not cut to one byte, so the radius depends on all the bits left
        // above. A value of 13 gives segment 0 the radius 13 % 6 + 4 = 5 and steering vector 1;
        // the other segments see 0 and get radius 4 and vector 0.
        uint64_t w = value >> (8 * k);
        const double* steer = steering[(w >> 3) & 7];
        segments[k] = TunnelSegment{static_cast<double>(w % 6 + 4), steer[0], steer[1], steer[2]};
    }
}

void TunnelGenerator::computeTunnelsAt(std::vector<Tunnel>& list, const glm::ivec3& region) const {
    int32_t rx = region.x & regionMask, ry = region.y & regionMask, rz = region.z & regionMask;
    GeneratorNode column = node(static_cast<uint64_t>(static_cast<uint32_t>(rx)) << 32 | static_cast<uint32_t>(ry));
    GeneratorNode regionNode = column(static_cast<uint32_t>(rz));
    // 0 to 127 tunnels start in a region, before the depth test drops some.
    uint64_t count = regionNode.getSeed() & 0x7F;
    for (uint64_t i = 0; i < count; ++i) {
        // One draw holds the whole start: a byte each for x, y and z, the segment count from bit
        // 24 up and the direction in bits 32 to 36. The draw also seeds the node of the segments.
        uint64_t e = regionNode[i];
        int32_t z = wrappedSum(rz, static_cast<int32_t>((e >> 16) & 0xFF));
        // The region's z counts twice here: tunnels from the region just
        // below sea level are all kept, those from z >= 0 all dropped.
        if (static_cast<int64_t>(z) + rz > -16) continue;
        Tunnel& tunnel = list.emplace_back();
        tunnel.x = wrappedSum(rx, static_cast<int32_t>(e & 0xFF));
        tunnel.y = wrappedSum(ry, static_cast<int32_t>((e >> 8) & 0xFF));
        tunnel.z = z;
        tunnel.segmentCount = static_cast<int32_t>((e >> 24) % 46 + 64);
        // 3.14, not pi: part of every generated world.
        double angle = static_cast<double>((e >> 32) & 0x1F) * 3.14 * 2 * 0.03125;
        // Tunnels start out level in one of 32 directions. Direction 8 gives an angle of 1.57, so
        // dx is nearly 1 and dy nearly 0.
        tunnel.dx = std::sin(angle);
        tunnel.dy = std::cos(angle);
        tunnel.dz = 0;
        GeneratorNode tunnelNode(e);
        // Eight segments come from each draw. With 109 segments the last group starts at 104 and
        // writes up to index 111, so the array must be longer than the count.
        for (int32_t j = 0; j < tunnel.segmentCount; j += 8) decodeSegments(&tunnel.segments[j], tunnelNode[j]);
    }
}

void TunnelGenerator::carveSlab(CaveGrid& grid, std::vector<Tunnel>& tunnels, int32_t gx, int32_t gy, int32_t gz,
                                int slab) const {
    uint8_t free = CaveGrid::Free;
    // A thread that loses the claim returns at once, without waiting; callers that need the bits
    // wait on the grid themselves.
    if (!grid.slabs[slab].compare_exchange_strong(free, CaveGrid::Carving, std::memory_order_acq_rel)) return;
    // Every carving thread lists the tunnels itself, once.
    if (tunnels.empty()) {
        // 27 regions with at most 127 tunnels each make 3429, so the list does not have to grow.
        tunnels.reserve(3456);
        // One region on each side is enough: no axis moves more than 2 blocks per segment, so the
        // last of 109 centres is at most 216 blocks away, and a radius of 9 makes that 225, less
        // than 256. Longer tunnels or bigger steps would need more regions.
        constexpr int32_t offsets[3] = {-CaveGrid::size, 0, CaveGrid::size};
        for (int32_t ax : offsets)
            for (int32_t ay : offsets)
                for (int32_t az : offsets)
                    computeTunnelsAt(tunnels, {wrappedSum(gx, ax), wrappedSum(gy, ay), wrappedSum(gz, az)});
    }
    // Slabs share no bits.
    carveTunnels(grid, tunnels, gx, gy, gz, slab * CaveGrid::slabLevels, (slab + 1) * CaveGrid::slabLevels - 1);
    // The state changes under the lock so that a waiter cannot miss the notification between
    // testing its condition and going to sleep.
    std::lock_guard lock(grid.lock);
    grid.slabs[slab].store(CaveGrid::Carved, std::memory_order_release);
    if (++grid.slabsDone == CaveGrid::numSlabs) grid.ready.store(true, std::memory_order_release);
    grid.finished.notify_all();
}

void TunnelGenerator::computeGridAt(CaveGrid& grid, int32_t gx, int32_t gy, int32_t gz) const {
    // Each free slab is claimed and carved by one thread.
    std::vector<Tunnel> tunnels;
    // This relaxed read only skips slabs already taken; the exchange in carveSlab decides who
    // carves.
    for (int slab = 0; slab < CaveGrid::numSlabs; ++slab)
        if (grid.slabs[slab].load(std::memory_order_relaxed) == CaveGrid::Free)
            carveSlab(grid, tunnels, gx, gy, gz, slab);
    std::unique_lock lock(grid.lock);
    grid.finished.wait(lock, [&] { return grid.ready.load(std::memory_order_acquire); });
}

void TunnelGenerator::carveTunnels(CaveGrid& grid, const std::vector<Tunnel>& tunnels, int32_t gx, int32_t gy,
                                   int32_t gz, int lowZ, int highZ) {
    for (const Tunnel& tunnel : tunnels) {
        // Positions are relative to the grid's corner, by wrapped difference, so a tunnel crossing
        // the edge of the 32-bit range stays in one piece.
        glm::dvec3 p(wrappedDifference(tunnel.x, gx), wrappedDifference(tunnel.y, gy), wrappedDifference(tunnel.z, gz));
        glm::dvec3 d(tunnel.dx, tunnel.dy, tunnel.dz);
        // The whole path is walked for every slab, even where nothing falls in its levels, because
        // each position and direction depends on the ones before.
        for (int32_t s = 0; s < tunnel.segmentCount; ++s) {
            const TunnelSegment& segment = tunnel.segments[s];
            double w = gz + p.z;
            bool nearSurface = w > -8;
            grid.carveSphere(p, nearSurface ? 4.0 : segment.radius, lowZ, highZ);
            // The move uses the old direction, so a segment's steering first shows in the next
            // move.
            p = p + 2.0 * d;
            // Near the surface a tunnel stops steering and heads up and out
            // (the vector is not normalised).
            if (nearSurface)
                d = glm::dvec3(d.x, d.x, std::fabs(d.x));
            else
                d = glm::normalize(d + 0.5 * glm::dvec3(segment.dx, segment.dy, segment.dz));
        }
    }
}

std::shared_ptr<TunnelGenerator::CaveGrid> TunnelGenerator::gridAt(int32_t rx, int32_t ry, int32_t rz) {
    std::shared_ptr<CaveGrid> grid = findGrid(rx, ry, rz);
    // Outside the cache's lock: other grids stay available meanwhile.
    if (!grid->ready.load(std::memory_order_acquire))
        computeGridAt(*grid, rx & regionMask, ry & regionMask, rz & regionMask);
    return grid;
}

// The grid returned may be uncarved or only partly carved; the caller has to check its state
// before reading bits.
std::shared_ptr<TunnelGenerator::CaveGrid> TunnelGenerator::findGrid(int32_t rx, int32_t ry, int32_t rz) {
    return grids.get(glm::ivec3(rx & regionMask, ry & regionMask, rz & regionMask));
}

void TunnelGenerator::generate(Chunk& chunk) {
    const Chunk::Position& origin = chunk.getPosition();
    int32_t ox = origin.x, oy = origin.y, oz = origin.z;
    if (oz > 16) return;

    // The ceiling of each column: near the surface, cells are opened only
    // below the lowest surface of the column and its eight neighbours.
    int32_t ceiling[16][16];
    if (oz >= -16) {
        int32_t topZ[18][18];
        // One extra column on each side: the chunk's column (x, y) sits at [y + 1][x + 1], so the
        // 3 × 3 window below starts at [y][x].
        generator.getTerrain().getTopZArea(wrappedSum(ox, -1), wrappedSum(oy, -1), 18, &topZ[0][0]);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                int32_t e = 16;
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 3; ++i) e = std::min(e, topZ[y + j][x + i]);
                ceiling[y][x] = e;
            }
        }
    } else {
        for (auto& row : ceiling) std::fill(std::begin(row), std::end(row), 16);
    }

    // A grid returned is computed and never changes again.
    std::shared_ptr<CaveGrid> grid = gridAt(ox, oy, oz);
    glm::ivec3 local(ox & ~regionMask, oy & ~regionMask, oz & ~regionMask);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            int32_t e = ceiling[y][x];
            // A ceiling above 0 opens all levels. Otherwise the cells from the ceiling up stay
            // shut, which keeps caves under the sea bed: with a ceiling of -5 the chunk at z = -16
            // opens only up to z = -6.
            for (int k = 0; k < 16 && (e > 0 || oz + k < e); ++k) {
                if (!grid->get(local + glm::ivec3(x, y, k))) continue;
                if (chunk.getBlockAndMeta({x, y, k}) != std::pair<int, uint8_t>(0, 0)) chunk.setBlockAndMeta({x, y, k}, 0, 0);
            }
        }
    }
}

bool TunnelGenerator::isInsideTunnel(const glm::ivec3& position) {
    if (position.z > 31) return false;
    // Only the slab holding the position is carved for the answer: a
    // decoration's check in a region no chunk needs yet costs one slab.
    std::shared_ptr<CaveGrid> grid = findGrid(position.x, position.y, position.z);
    glm::ivec3 local = position & ~regionMask;
    // For example, z = -40 is local level 216, which lies in slab 13.
    int slab = local.z / CaveGrid::slabLevels;
    if (grid->slabs[slab].load(std::memory_order_acquire) != CaveGrid::Carved) {
        std::vector<Tunnel> tunnels;
        carveSlab(*grid, tunnels, position.x & regionMask, position.y & regionMask, position.z & regionMask, slab);
        std::unique_lock lock(grid->lock);
        // Needed when another thread had claimed the slab, as carveSlab then returned before the
        // bits were complete.
        grid->finished.wait(lock,
                            [&] { return grid->slabs[slab].load(std::memory_order_acquire) == CaveGrid::Carved; });
    }
    return grid->get(local);
}
