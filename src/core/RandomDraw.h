#pragma once
// Uniform draws from a Mersenne twister for noise in sprites and images.
#include <random>

// Uniform in [-1, 1).
inline float drawSigned(std::mt19937& generator) {
    return -1.0f + 2.0f * (static_cast<float>(generator() >> 8) * 0x1.0p-24f);
}
