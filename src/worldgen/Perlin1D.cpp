#include "worldgen/Perlin1D.h"

#include "core/MathUtil.h"

float Perlin1D::getControlPoint(uint64_t i) const {
    return 2 * unormFromBits(static_cast<uint32_t>(node[i])) - 1;
}

float Perlin1D::sample(uint64_t i, float x) const {
    float g0 = getControlPoint(i);
    float g1 = getControlPoint(i + 1);
    // The second gradient's contribution is measured from the right-hand
    // lattice point, so it vanishes there and the noise is 0 at both ends.
    return g0 * x + fade(x) * (g1 * (1 - x) - g0 * x);
}
