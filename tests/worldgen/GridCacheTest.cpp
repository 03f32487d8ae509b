#include <gtest/gtest.h>

#include <cstdint>

#include "worldgen/GridCache.h"

namespace {

struct Grid {
    int value = 0;
};

// A round drops every grid not asked for since the round before, keeps
// those asked for, and a holder's grid stays whole after it went.
TEST(GridCacheTest, ARoundDropsTheGridsNobodyAskedForSinceTheRoundBefore) {
    GridCache<uint64_t, Grid> cache(8);
    for (uint64_t key = 0; key < 4; ++key) cache.get(key)->value = int(key) + 1;
    EXPECT_EQ(cache.dropUnused(), 0u) << "all asked for since the cache began";
    auto held = cache.get(1);
    cache.get(3);
    EXPECT_EQ(cache.dropUnused(), 2u);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.get(1), held) << "asked for between the rounds: kept";
    EXPECT_EQ(cache.get(0)->value, 0) << "went: made anew";
    EXPECT_EQ(held->value, 2);
    EXPECT_EQ(cache.dropUnused(), 1u) << "3 was not asked for again";
    EXPECT_EQ(cache.dropUnused(), 2u);
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(held->value, 2);
}

} // namespace
