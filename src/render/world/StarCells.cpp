/*
 * Derives each star's position from hashed numbers and groups the stars by cell with a counting
 * sort. build uses cellOf to count and place the stars, then direction to fill the tail of the
 * table. Both draw theta and z from the same two seeds, so a star's cell and its direction agree.
 */
#include "render/world/StarCells.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

float StarCells::random(uint32_t star, uint32_t seed) {
    uint32_t h = star ^ seed;
    h += h << 10;
    h ^= h >> 6;
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    const uint32_t bits = 0x3F800000u | (h & 0x7FFFFFu);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value - 1.0f;
}

uint32_t StarCells::cellOf(uint32_t star) {
    const float theta = random(star, seeds[1]) * turn;
    const float z = 2.0f * random(star, seeds[2]) - 1.0f;
    // z = 0 gives (0 + 1) × 0.5 × 32 = row 16; the min keeps the index inside the grid should
    // rounding reach the upper end.
    const uint32_t row = std::min(rows - 1, static_cast<uint32_t>((z + 1.0f) * 0.5f * float(rows)));
    const uint32_t column = std::min(columns - 1, static_cast<uint32_t>(theta / turn * float(columns)));
    return row * columns + column;
}

void StarCells::direction(uint32_t star, float out[3]) {
    const float theta = random(star, seeds[1]) * turn;
    const float z = 2.0f * random(star, seeds[2]) - 1.0f;
    const float rho = std::sqrt(std::max(0.0f, 1.0f - z * z));
    out[0] = rho * std::cos(theta);
    out[1] = z;
    out[2] = rho * std::sin(theta);
}

std::vector<uint32_t> StarCells::build() {
    const uint32_t cells = rows * columns;
    std::vector<uint32_t> table(cells + 1 + 4 * starCount, 0);
    std::vector<uint32_t> cell(starCount);
    for (uint32_t star = 0; star < starCount; ++star) {
        cell[star] = cellOf(star);
        ++table[cell[star] + 1];
    }
    // The counts sit one place late, so the running sum gives starts: cells holding 2, 0 and 3
    // stars store 0, 2, 0, 3 and become 0, 2, 2, 5.
    std::partial_sum(table.begin(), table.begin() + cells + 1, table.begin());
    std::vector<uint32_t> next(table.begin(), table.begin() + cells);
    for (uint32_t star = 0; star < starCount; ++star) table[cells + 1 + next[cell[star]]++] = star;
    uint32_t* directions = table.data() + cells + 1 + starCount;
    for (uint32_t k = 0; k < starCount; ++k) {
        float d[3];
        direction(table[cells + 1 + k], d);
        std::memcpy(directions + 3 * k, d, sizeof d);
    }
    return table;
}
