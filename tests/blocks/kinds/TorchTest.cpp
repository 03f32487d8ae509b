#include <gtest/gtest.h>

#include "blocks/BlockAtlas.h"
#include "blocks/BlockSprite.h"
#include "blocks/kinds/Torch.h"
#include "core/Bitmap.h"
#include "core/VoxelSprite.h"
#include "support/AssetFixture.h"
#include "support/LogCapture.h"

namespace {

void loadSprites(SpriteBlock& block) {
    BlockAtlas atlas;
    Bitmap icon(glm::uvec2(8, 8));
    VoxelSprite iconSprite(glm::ivec3(8));
    block.loadBlockSprites(atlas, icon, iconSprite);
}

// Voxel-sized probes of each state's mask: the stick leans from the wall it
// is fixed to up to the head at the centre; the upright one stands on the
// floor.
TEST(TorchTest, StatesLeanFromTheirSupport) {
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    Torch torch("main:torch");
    loadSprites(torch);

    ASSERT_EQ(torch.getStateNames(),
              (std::vector<std::string>{"attachedWest", "attachedEast", "attachedSouth", "attachedNorth", "upright"}));
    struct Case {
        uint8_t meta;
        glm::ivec3 solid[3]; // at the support, mid-stick, in the head
        glm::ivec3 empty;    // where another state's stick would be
    };
    const Case cases[] = {
        {0, {{0, 3, 1}, {2, 4, 3}, {4, 4, 6}}, {7, 4, 1}},
        {1, {{7, 3, 1}, {5, 4, 3}, {4, 4, 6}}, {0, 4, 1}},
        {2, {{3, 0, 1}, {4, 2, 3}, {4, 4, 6}}, {4, 7, 1}},
        {3, {{3, 7, 1}, {4, 5, 3}, {4, 4, 6}}, {4, 0, 1}},
        {4, {{3, 3, 0}, {4, 4, 3}, {4, 4, 6}}, {0, 4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.meta));
        const VoxelSprite& mask = torch.getCollisionSprites().at(c.meta)->collisionMask;
        for (glm::ivec3 v : c.solid) EXPECT_NE(mask.at(v.x, v.y, v.z).a, 0) << v.x << v.y << v.z;
        EXPECT_EQ(mask.at(c.empty.x, c.empty.y, c.empty.z).a, 0);
        EXPECT_EQ(mask.at(4, 4, 7).a, 0) << "the head ends at seven eighths";
        EXPECT_EQ(torch.getLightColor(c.meta), glm::vec3(0.24f, 0.18f, 0.0f));
        EXPECT_EQ(torch.getLightVariance(c.meta), 0.039f);
    }
}

} // namespace
