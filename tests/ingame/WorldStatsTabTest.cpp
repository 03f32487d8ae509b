// The world statistics table: a row per statistic, the value following the world.
#include <gtest/gtest.h>

#include "core/NumberFormat.h"
#include "ingame/WorldStatsTab.h"
#include "render/Font.h"
#include "support/EmptyWorld.h"
#include "support/client/GuiTest.h"

namespace {

class WorldStatsTabTest : public testutil::GuiTest {};

TEST_F(WorldStatsTabTest, TotalWorldTimeFollowsTheWorld) {
    testutil::EmptyWorld world;
    world.worldTime = 216000 + 3600 * 2 + 60 * 3;
    WorldStatsTab tab(&world);
    EXPECT_EQ(tab.getMinSize().y, 100);
    drawRoot(tab, {200, 100});
    auto caption = recorder.findText(Font::generic, "Total world time:");
    auto value = recorder.findText(Font::generic, formatTicks(world.worldTime));
    ASSERT_TRUE(caption);
    ASSERT_TRUE(value);
    EXPECT_EQ(caption->position.y, value->position.y);
    EXPECT_GT(value->position.x, 100); // pushed to the right end
    world.worldTime += 60;
    drawRoot(tab, {200, 100});
    EXPECT_TRUE(recorder.findText(Font::generic, formatTicks(world.worldTime)));
}

} // namespace
