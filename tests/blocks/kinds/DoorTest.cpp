#include <gtest/gtest.h>

#include "blocks/BlockAtlas.h"
#include "blocks/kinds/Door.h"
#include "core/Bitmap.h"
#include "core/VoxelSprite.h"
#include "support/AssetFixture.h"
#include "support/LogCapture.h"

namespace {

using Boxes = std::vector<BoundingBox<double>>;

void loadSprites(SpriteBlock& block) {
    BlockAtlas atlas;
    Bitmap icon(glm::uvec2(8, 8));
    VoxelSprite iconSprite(glm::ivec3(8));
    block.loadBlockSprites(atlas, icon, iconSprite);
}

// Every meta's state: its name, and one panel three eighths thick along the
// closing side while closed and a quarter turn on while open; segment 3 is
// the empty state.
TEST(DoorTest, StatesFollowTheMeta) {
    testutil::AssetFixture tree;
    testutil::LogCapture log;
    Door door("main:oakDoor");
    loadSprites(door);

    const Boxes panel[4] = {
        {{0, 0, 0, 0.375, 1, 1}}, // West
        {{0.625, 0, 0, 1, 1, 1}}, // East
        {{0, 0, 0, 1, 0.375, 1}}, // South
        {{0, 0.625, 0, 1, 1, 1}}, // North
    };
    struct Case {
        uint8_t meta;
        const char* state;
        Boxes boxes;
    };
    const std::vector<Case> cases = {
        {0x00, "closed00", panel[0]},  {0x01, "closed01", panel[0]},  {0x02, "closed02", panel[0]},
        {0x03, "", {}},                {0x04, "closed10", panel[1]},  {0x09, "closed21", panel[2]},
        {0x0C, "closed30", panel[3]},  {0x0D, "closed31", panel[3]},  {0x0E, "closed32", panel[3]},
        {0x10, "open00", panel[2]},    {0x16, "open12", panel[3]},    {0x18, "open20", panel[1]},
        {0x1C, "open30", panel[0]},    {0x1D, "open31", panel[0]},    {0x1E, "open32", panel[0]},
        {0x1F, "", {}},
    };
    ASSERT_EQ(door.getStateNames().size(), 32u);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.meta));
        EXPECT_EQ(door.getStateNames()[c.meta], c.state);
        EXPECT_EQ(door.getStateBoxes(c.meta), c.boxes);
    }
    EXPECT_EQ(Door::metaGetSegment(0x1D), 1);
    EXPECT_EQ(Door::metaGetClosingSide(0x1D), 3);
    EXPECT_TRUE(Door::metaIsOpen(0x1D));
    EXPECT_FALSE(Door::metaIsOpen(0x0D));
    EXPECT_EQ(door.getDisplayName(), "Oak door");
    EXPECT_EQ(door.getHardness(), 90);
    EXPECT_TRUE(door.canManuallyDig());
}

} // namespace
