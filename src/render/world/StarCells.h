#pragma once
// The 10,000 stars of the star-noise sky sorted into cells by height and
// azimuth, so that the star-noise program looks only at the stars near a
// direction instead of at every star for every texel. Star i's random
// numbers come from a hash of i and a seed (the same as the program's); its
// direction is (rho cos(theta), z, rho sin(theta)) with theta = r2 × 6.283
// and z = 2 r3 - 1. The cells are a table of u32 words, the storage buffer
// the program reads: the start of each cell's stars (cells row by row, one
// more entry for the end), then the star indices cell by cell, each cell's in
// star order, then the stars' directions in that same order (x, y, z as float
// bits), computed once here rather than for every texel by the program.
#include <cstdint>
#include <vector>

class StarCells {
public:
    static constexpr uint32_t starCount = 10000;
    static constexpr uint32_t seeds[5] = {0xDF3455EA, 0x4DF312DD, 0x3DA1F6D3, 0x5D1FB4C7, 0x3FA68ABC};
    static constexpr float turn = 6.283f;
    // Rows split z's range [-1, 1], columns theta's range [0, 6.283).
    static constexpr uint32_t rows = 32;
    static constexpr uint32_t columns = 64;

    // Random number k (1 to 5) of a star, in [0, 1): the float with the
    // exponent of 1.0 and the hash's low 23 bits as mantissa, minus 1.
    static float random(uint32_t star, uint32_t seed);
    static uint32_t cellOf(uint32_t star);
    static void direction(uint32_t star, float out[3]);
    // (rows × columns + 1) cell starts, then starCount star indices, then
    // 3 × starCount direction words.
    static std::vector<uint32_t> build();
};
