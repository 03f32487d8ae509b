#include <gtest/gtest.h>

#include "core/TokenBucket.h"

namespace {

// How many of `tries` takes at one moment pass.
int passing(TokenBucket& bucket, uint64_t now, int tries) {
    int passed = 0;
    for (int i = 0; i < tries; ++i) passed += bucket.take(now);
    return passed;
}

TEST(TokenBucketTest, ABurstThenTheRateAndNeverMoreThanTheBurst) {
    TokenBucket bucket(10, 3);
    EXPECT_EQ(passing(bucket, 5000, 15), 10);
    EXPECT_EQ(passing(bucket, 5000 + 1000, 10), 3);
    // Partial seconds add up.
    EXPECT_EQ(passing(bucket, 6000 + 200, 1), 0);
    EXPECT_EQ(passing(bucket, 6000 + 400, 1), 1);
    // A long quiet time fills it to the burst, no further.
    EXPECT_EQ(passing(bucket, 600000, 20), 10);
    // A clock that goes back gives nothing.
    EXPECT_EQ(passing(bucket, 1000, 5), 0);
}

} // namespace
