#include "worldgen/Perlin2D.h"

#include <cmath>
#include <vector>

#include "core/MathUtil.h"

namespace {

uint64_t angleKey(uint32_t x, uint32_t y, unsigned octave) { return (static_cast<uint64_t>(x) << 32) | y | octave; }

// A run of positions between the same two lattice points: the positions up to `end` (exclusive) from
// where the run before ended, lower corner points[index], upper points[index + 1].
struct LatticeRun {
    uint32_t index, end;
};

// The lattice points around the positions from start in steps of `step`, the
// runs of positions between the same corners, and for position k its offset
// fraction[k] from its lower corner in cells. The runs spare the area's inner
// loop a corner lookup per position.
void latticeAxis(uint32_t start, uint32_t step, uint32_t count, uint32_t cell, std::vector<uint32_t>& points,
                 std::vector<LatticeRun>& runs, std::vector<float>& fraction) {
    uint32_t mask = cell - 1;
    fraction.resize(count);
    points.clear();
    runs.clear();
    // The current pair of points is (lower, lower + cell), the last two in points.
    uint32_t lower = 0;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t u = start + k * step;
        uint32_t corner = u & ~mask;
        if (k == 0 || corner != lower) {
            if (k == 0 || corner != lower + cell) points.push_back(corner);
            points.push_back(corner + cell);
            lower = corner;
            runs.push_back({static_cast<uint32_t>(points.size() - 2), k}); // its first position for now
        }
        fraction[k] = static_cast<float>(u & mask) / static_cast<float>(cell);
    }
    // Each run ends where the next begins.
    for (size_t r = 0; r + 1 < runs.size(); ++r) runs[r].end = runs[r + 1].end;
    if (!runs.empty()) runs.back().end = count;
}

struct AreaScratch {
    std::vector<uint32_t> pointsX, pointsY;
    std::vector<LatticeRun> runsX, runsY;
    std::vector<float> tx, ty, sines, cosines, smoothX;
};

// Found once a call, not at each use: under the sanitizers every lookup of a thread's variable in a
// shared library is an intercepted call.
[[gnu::noinline]] AreaScratch& areaScratch() {
    thread_local AreaScratch scratch;
    return scratch;
}

} // namespace

float Perlin2D::computeAngle(uint32_t x, uint32_t y, unsigned octave) const {
    // 6.28 rather than 2 pi: the angles are part of every generated world.
    return static_cast<float>(static_cast<double>(node[angleKey(x, y, octave)] & 0xFFFF) * 6.28 / 65535.0);
}

float Perlin2D::getAngleAt(uint32_t x, uint32_t y, unsigned octave) {
    auto [it, inserted] = angleCache.try_emplace(angleKey(x, y, octave), 0.0f);
    if (inserted) it->second = computeAngle(x, y, octave);
    return it->second;
}

void Perlin2D::sampleArea(int32_t x0, int32_t y0, uint32_t step, uint32_t countX, uint32_t countY, unsigned octave,
                          float* out) const {
    uint32_t cell = 32u << octave;
    // The lattice and its angles, kept by the thread: an area is sampled many times over in small strips,
    // and fresh buffers for each call cost more than the sampling of a small one.
    auto& [pointsX, pointsY, runsX, runsY, tx, ty, sines, cosines, smoothX] = areaScratch();
    latticeAxis(static_cast<uint32_t>(x0), step, countX, cell, pointsX, runsX, tx);
    latticeAxis(static_cast<uint32_t>(y0), step, countY, cell, pointsY, runsY, ty);

    // Sine and cosine of every corner angle, as evaluateVector computes them.
    size_t width = pointsX.size();
    sines.resize(width * pointsY.size());
    cosines.resize(width * pointsY.size());
    for (size_t j = 0; j < pointsY.size(); ++j) {
        for (size_t i = 0; i < width; ++i) {
            float angle = computeAngle(pointsX[i], pointsY[j], octave);
            sines[j * width + i] = std::sin(angle);
            cosines[j * width + i] = std::cos(angle);
        }
    }
    smoothX.resize(countX);
    for (uint32_t i = 0; i < countX; ++i) smoothX[i] = smoothstep(tx[i]);

    // Each run's four corners are read, and their y terms multiplied, once per row.
    uint32_t j = 0;
    for (const LatticeRun& runY : runsY) {
        const float* sines0 = sines.data() + runY.index * width;
        const float* cosines0 = cosines.data() + runY.index * width;
        const float* sines1 = sines0 + width;
        const float* cosines1 = cosines0 + width;
        for (; j < runY.end; ++j) {
            float fy = ty[j];
            float smoothY = smoothstep(fy);
            uint32_t i = 0;
            for (const LatticeRun& runX : runsX) {
                const uint32_t a = runX.index;
                const float sa = sines0[a], sb = sines0[a + 1], sc = sines1[a], sd = sines1[a + 1];
                const float ya = cosines0[a] * -fy, yb = cosines0[a + 1] * -fy;
                const float yc = cosines1[a] * (1 - fy), yd = cosines1[a + 1] * (1 - fy);
                for (; i < runX.end; ++i) {
                    float fx = tx[i];
                    float sx = smoothX[i];
                    float c00 = sa * -fx + ya;
                    float c10 = sb * (1 - fx) + yb;
                    float c01 = sc * -fx + yc;
                    float c11 = sd * (1 - fx) + yd;
                    *out++ = std::lerp(std::lerp(c00, c10, sx), std::lerp(c01, c11, sx), smoothY);
                }
            }
        }
    }
}

float Perlin2D::evaluateVector(float dx, float dy, float angle) {
    return std::sin(angle) * dx + std::cos(angle) * dy;
}

float Perlin2D::interpolate(float a, float b, float t) {
    return std::lerp(a, b, smoothstep(t));
}

float Perlin2D::sample(int32_t x, int32_t y, unsigned octave) {
    uint32_t cell = 32u << octave;
    uint32_t mask = cell - 1;
    uint32_t ux = static_cast<uint32_t>(x);
    uint32_t uy = static_cast<uint32_t>(y);
    uint32_t x0 = ux & ~mask;
    uint32_t y0 = uy & ~mask;
    float tx = static_cast<float>(ux & mask) / static_cast<float>(cell);
    float ty = static_cast<float>(uy & mask) / static_cast<float>(cell);

    float a = getAngleAt(x0, y0, octave);
    float b = getAngleAt(x0 + cell, y0, octave);
    float c = getAngleAt(x0, y0 + cell, octave);
    float d = getAngleAt(x0 + cell, y0 + cell, octave);

    float c00 = evaluateVector(-tx, -ty, a);
    float c10 = evaluateVector(1 - tx, -ty, b);
    float c01 = evaluateVector(-tx, 1 - ty, c);
    float c11 = evaluateVector(1 - tx, 1 - ty, d);
    return interpolate(interpolate(c00, c10, tx), interpolate(c01, c11, tx), ty);
}

float Perlin2D::sampleFractal(int32_t x, int32_t y, unsigned octaves, float amplitude, float factor) {
    float sum = 0;
    for (unsigned i = 0; i < octaves; ++i) {
        sum += amplitude * sample(x, y, i);
        amplitude *= factor;
    }
    return sum;
}
