#include <gtest/gtest.h>

#include "support/WorldgenFixtures.h"
#include "worldgen/SurvivalWorldGenerator.h"

namespace {

TEST(SurvivalWorldGeneratorTest, RootsItsTreeAtTheSeedAndResolvesItsBlocks) {
    testutil::TableWorld world({"main:air", "main:dirt", "main:stoneMarble", "main:stone"});
    SurvivalWorldGenerator generator(world, 42);
    EXPECT_EQ(&generator.getWorld(), &world);
    EXPECT_EQ(generator.getNode(), GeneratorNode(42));
    EXPECT_EQ(generator.getStoneId(), 3);
    EXPECT_EQ(generator.getMarbleId(), 2);
    // The weather hangs under its own key of the root (value from
    // tests/worldgen/noise_golden.py).
    EXPECT_EQ(generator.getWeatherGenNode().getSeed(), 0xD3B99D5FDA1CBED6ULL);
}

} // namespace
