#include "worldgen/Perlin2D.h"

#include <cmath>
#include <vector>

#include "core/MathUtil.h"

namespace {

uint64_t angleKey(uint32_t x, uint32_t y, unsigned octave) { return (static_cast<uint64_t>(x) << 32) | y | octave; }

// The lattice points around the positions from start in steps of `step`: for
// position k, points[index[k]] and points[index[k] + 1] are its lower and
// upper corner and fraction[k] its offset from the lower one in cells.
void latticeAxis(uint32_t start, uint32_t step, uint32_t count, uint32_t cell, std::vector<uint32_t>& points,
                 std::vector<uint32_t>& index, std::vector<float>& fraction) {
    uint32_t mask = cell - 1;
    index.resize(count);
    fraction.resize(count);
    points.clear();
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t u = start + k * step;
        uint32_t corner = u & ~mask;
        if (points.empty() || (corner != points.back() && corner != points[points.size() - 2])) {
            points.push_back(corner);
            points.push_back(corner + cell);
        } else if (corner == points.back()) {
            points.push_back(corner + cell);
        }
        index[k] = static_cast<uint32_t>(points.size() - 2);
        fraction[k] = static_cast<float>(u & mask) / static_cast<float>(cell);
    }
}

struct AreaScratch {
    std::vector<uint32_t> pointsX, pointsY, indexX, indexY;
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
    auto& [pointsX, pointsY, indexX, indexY, tx, ty, sines, cosines, smoothX] = areaScratch();
    latticeAxis(static_cast<uint32_t>(x0), step, countX, cell, pointsX, indexX, tx);
    latticeAxis(static_cast<uint32_t>(y0), step, countY, cell, pointsY, indexY, ty);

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

    for (uint32_t j = 0; j < countY; ++j) {
        float fy = ty[j];
        float smoothY = smoothstep(fy);
        const float* sines0 = sines.data() + indexY[j] * width;
        const float* cosines0 = cosines.data() + indexY[j] * width;
        const float* sines1 = sines0 + width;
        const float* cosines1 = cosines0 + width;
        // The positions between the same four corners in a run: the corners'
        // values and their y terms are read and multiplied once per run.
        for (uint32_t i = 0; i < countX;) {
            const uint32_t a = indexX[i];
            const float sa = sines0[a], sb = sines0[a + 1], sc = sines1[a], sd = sines1[a + 1];
            const float ya = cosines0[a] * -fy, yb = cosines0[a + 1] * -fy;
            const float yc = cosines1[a] * (1 - fy), yd = cosines1[a + 1] * (1 - fy);
            for (; i < countX && indexX[i] == a; ++i) {
                float fx = tx[i];
                float c00 = sa * -fx + ya;
                float c10 = sb * (1 - fx) + yb;
                float c01 = sc * -fx + yc;
                float c11 = sd * (1 - fx) + yd;
                *out++ = std::lerp(std::lerp(c00, c10, smoothX[i]), std::lerp(c01, c11, smoothX[i]), smoothY);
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
