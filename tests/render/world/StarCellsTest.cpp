// The stars of the star-noise sky by cell: each star once, in the cell of its
// height and azimuth, the cells in star order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/world/StarCells.h"

namespace star_cells_test {

TEST(StarCellsTest, EveryStarIsInTheCellOfItsHeightAndAzimuthOnce) {
    const std::vector<uint32_t> table = StarCells::build();
    const uint32_t cells = StarCells::rows * StarCells::columns;
    ASSERT_EQ(table.size(), cells + 1 + 4 * StarCells::starCount);
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[cells], StarCells::starCount);
    std::vector<int> seen(StarCells::starCount, 0);
    for (uint32_t cell = 0; cell < cells; ++cell) {
        ASSERT_LE(table[cell], table[cell + 1]);
        for (uint32_t k = table[cell]; k < table[cell + 1]; ++k) {
            const uint32_t star = table[cells + 1 + k];
            ASSERT_LT(star, StarCells::starCount);
            ++seen[star];
            EXPECT_EQ(StarCells::cellOf(star), cell) << star;
            if (k > table[cell]) {
                EXPECT_LT(table[cells + k], star); // in star order
            }
            // The cell holds the star's height and azimuth.
            const float z = 2 * StarCells::random(star, StarCells::seeds[2]) - 1;
            const float theta = StarCells::random(star, StarCells::seeds[1]) * StarCells::turn;
            EXPECT_NEAR((z + 1) / 2 * StarCells::rows, float(cell / StarCells::columns) + 0.5f, 0.5001f);
            EXPECT_NEAR(theta / StarCells::turn * StarCells::columns, float(cell % StarCells::columns) + 0.5f, 0.5001f);
            // Its direction follows the indices, in the same order: a unit vector of height z and azimuth theta.
            float d[3];
            std::memcpy(d, &table[cells + 1 + StarCells::starCount + 3 * k], sizeof d);
            EXPECT_FLOAT_EQ(d[1], z);
            EXPECT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0f, 1e-5f);
            EXPECT_NEAR(std::atan2(d[2], d[0]), theta > 3.14159265f ? theta - 6.2831853f : theta, 1e-4f);
        }
    }
    for (uint32_t star = 0; star < StarCells::starCount; ++star) EXPECT_EQ(seen[star], 1) << star;
}

} // namespace star_cells_test
