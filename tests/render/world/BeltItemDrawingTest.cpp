// Where the items riding a belt are drawn, and the box that culls a run.
#include "render/world/BeltItemDrawing.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "render/world/Frustum.h"

namespace belt_item_drawing_test {

// Sets just the four fields the cases vary; the rest of the Belt stays as its default construction
// leaves it.
Belt beltFrom(Belt::Position start, Side side, uint32_t length, uint32_t tick) {
    Belt belt;
    belt.start = start;
    belt.side = side;
    belt.length = length;
    belt.tick = tick;
    return belt;
}

TEST(BeltItemDrawingTest, ItemsLieAQuarterIntoTheirBlockCentredAcrossTheBelt) {
    // Step and tick are added, and eight make one block: step 12 on tick 4 gives 16, two blocks on
    // from 10.25, hence 12.25. West runs down its axis, so step 16 leads from 10.75 to 8.75. The
    // upward row also differs across the belt, with y at 20.0 instead of 20.5.
    const struct {
        const char* what;
        Side side;
        uint32_t step, tick;
        glm::dvec3 expected;
    } cases[] = {
        {"east, step 0", Side::East, 0, 0, {10.25, 20.5, 5.375}},
        {"west, step 0", Side::West, 0, 0, {10.75, 20.5, 5.375}},
        {"east, step 12 on tick 4", Side::East, 12, 4, {12.25, 20.5, 5.375}},
        {"west, step 16", Side::West, 16, 0, {8.75, 20.5, 5.375}},
        {"north, step 8", Side::North, 8, 0, {10.5, 21.25, 5.375}},
        {"south, step 8", Side::South, 8, 0, {10.5, 19.75, 5.375}},
        {"up, step 8", Side::Top, 8, 0, {10.5, 20.0, 6.625}},
    };
    for (const auto& c : cases) {
        const Belt belt = beltFrom({10, 20, 5}, c.side, 6, c.tick);
        const glm::dvec3 at = BeltItemDrawing::itemPosition(belt, Belt::Element{c.step, ItemStack()});
        for (int a = 0; a < 3; ++a) EXPECT_DOUBLE_EQ(at[a], c.expected[a]) << c.what << " axis " << a;
    }
    // An item's position counts from the tick, wrapping with it.
    const Belt wrapped = beltFrom({10, 20, 5}, Side::East, 6, 0xFFFFFFF8u);
    // 0xFFFFFFF8 + 16 wraps in 32 bits to 8, one block, so 10.25 becomes 11.25; a wider sum would
    // put the item millions of blocks away.
    EXPECT_DOUBLE_EQ(BeltItemDrawing::itemPosition(wrapped, Belt::Element{16, ItemStack()}).x, 11.25);
}

TEST(BeltItemDrawingTest, TheRunsBoxHoldsItsBlocksAndTheItemsAbove) {
    const BoundingBox<double> east = BeltItemDrawing::runBox(beltFrom({10, 20, 5}, Side::East, 3, 0));
    EXPECT_EQ(east.minX, 10.0);
    // Length 3 gives a box five blocks long, here 10 to 15. To the west the start block itself
    // reaches up to 11, so the box runs from 11 down to 6.
    EXPECT_EQ(east.maxX, 15.0);
    EXPECT_EQ(east.minY, 20.0);
    EXPECT_EQ(east.maxY, 21.0);
    EXPECT_EQ(east.minZ, 5.0);
    EXPECT_EQ(east.maxZ, 7.0);
    const BoundingBox<double> west = BeltItemDrawing::runBox(beltFrom({10, 20, 5}, Side::West, 3, 0));
    EXPECT_EQ(west.minX, 6.0);
    EXPECT_EQ(west.maxX, 11.0);

    // Seen from the origin looking along +y: a run ahead is in view, one
    // behind the camera is not.
    const glm::dmat4 lookAlongY = glm::rotate(glm::dmat4(1.0), 1.5707963267948966, glm::dvec3(1, 0, 0));
    const Frustum frustum = Frustum::fromView(lookAlongY, glm::dvec3(0.0), 64.0, 0.7, 1.5);
    // Both boxes span x from -2 to 3 and differ only in y, so the viewing direction alone decides
    // the two answers.
    EXPECT_TRUE(frustum.containsBox(BeltItemDrawing::runBox(beltFrom({-2, 10, 0}, Side::East, 3, 0))));
    EXPECT_FALSE(frustum.containsBox(BeltItemDrawing::runBox(beltFrom({-2, -10, 0}, Side::East, 3, 0))));
}

} // namespace belt_item_drawing_test
