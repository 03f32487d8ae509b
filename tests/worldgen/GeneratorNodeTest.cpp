// Golden values in this file were computed independently of this code by
// tests/worldgen/noise_golden.py (Python's hashlib.sha256 over the 16
// little-endian bytes of index and seed).
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "core/SHA256.h"
#include "worldgen/GeneratorNode.h"

namespace {

// In the test with two indices, seed and index hold the first and the second index instead, both
// applied to a root node.
struct NodeCase {
    uint64_t seed;
    uint64_t index;
    uint64_t value;
};

TEST(GeneratorNodeTest, ValuesAreTheLeadingBytesOfTheHashOfIndexAndSeed) {
    const NodeCase cases[] = {
        {0x0ULL, 0x0ULL, 0xD59D71F7FF084737ULL},
        {0x0ULL, 0x1ULL, 0xD1B81552CAD8BB4CULL},
        {0x1ULL, 0x0ULL, 0x77E71FBD9F14349DULL},
        {0x2AULL, 0x235E9E22A3F50F40ULL, 0xD3B99D5FDA1CBED6ULL},
        {0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFFFFFFFFFULL, 0x0950165F94A5C65AULL},
        {0x123456789ABCDEFULL, 0x7ULL, 0x02A488F4FE1E0C71ULL},
    };
    for (const NodeCase& c : cases) {
        GeneratorNode node(c.seed);
        EXPECT_EQ(node[c.index], c.value) << std::hex << c.seed << " " << c.index;
        // A child is the node seeded with the value.
        EXPECT_EQ(node(c.index).getSeed(), c.value);
    }
}

TEST(GeneratorNodeTest, TwoIndicesGiveTheChildOfTheChild) {
    const NodeCase cases[] = {
        {0x1ULL, 0x2ULL, 0x82D180C298137E40ULL},
        {0xDEADBEEFULL, 0x0ULL, 0xC4C6244E30805EC9ULL},
    };
    GeneratorNode root(42);
    for (const NodeCase& c : cases) {
        EXPECT_EQ(root(c.seed, c.index).getSeed(), c.value);
        EXPECT_EQ(root(c.seed, c.index), root(c.seed)(c.index));
        // Mixed index types reach the same child.
        EXPECT_EQ(root(static_cast<uint32_t>(c.seed), static_cast<int>(c.index)), root(c.seed, c.index));
    }
}

TEST(GeneratorNodeTest, ThreadsDrawingAtOnceSeeTheSameValues) {
    // Each step makes a child and draws from it at a spread-out index, so both operators run on
    // every thread.
    auto draw = [](uint64_t seed) {
        std::vector<uint64_t> values;
        GeneratorNode node(seed);
        for (uint64_t i = 0; i < 2000; ++i) values.push_back(node(i)[i * 7919]);
        return values;
    };
    // The expected values are drawn on one thread before the others start.
    std::vector<std::vector<uint64_t>> expected;
    for (uint64_t seed = 0; seed < 8; ++seed) expected.push_back(draw(seed));

    // Sized up front, so each thread writes to its own element and the outer vector never moves.
    std::vector<std::vector<uint64_t>> seen(8);
    std::vector<std::thread> threads;
    // The seed is captured by value because the loop changes it while the threads run.
    for (uint64_t seed = 0; seed < 8; ++seed) threads.emplace_back([&, seed] { seen[seed] = draw(seed); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(seen, expected);
}

// Both ways of computing a value agree with the streaming hash, at edge
// values and at pseudo-random ones.
TEST(GeneratorNodeTest, DirectBlockHashesMatchTheStreamingHash) {
    // The plain reference: index in bytes 0 to 7 and seed in bytes 8 to 15, lowest byte first,
    // hashed through the general SHA256 class.
    auto streamed = [](uint64_t index, uint64_t seed) {
        uint8_t message[16];
        for (int k = 0; k < 8; ++k) {
            message[k] = static_cast<uint8_t>(index >> (8 * k));
            message[8 + k] = static_cast<uint8_t>(seed >> (8 * k));
        }
        SHA256 hash;
        hash.feed(message, sizeof message);
        SHA256::Digest digest;
        hash.digest(digest);
        uint64_t value = 0;
        // Going from byte 7 down leaves digest[0] lowest. A digest starting 37 47 08 FF F7 71 9D
        // D5 gives 0xD59D71F7FF084737, the value for index 0 and seed 0.
        for (int k = 7; k >= 0; --k) value = (value << 8) | digest[k];
        return value;
    };
    std::vector<std::pair<uint64_t, uint64_t>> inputs = {{0, 0}, {~0ULL, ~0ULL}, {1, 0}, {0, 1}, {0x8000000000000000ULL, 7}};
    // A xorshift sequence with a fixed start, so each run tests the same pairs. The start must not
    // be zero, since zero would only yield zeros.
    uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 2000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        uint64_t index = x;
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        inputs.emplace_back(index, x);
    }
    // Ask before calling hashWithShaInstructions, as a processor without these instructions cannot
    // run it.
    bool fast = generatornode_detail::hasShaInstructions();
    for (auto [index, seed] : inputs) {
        uint64_t expected = streamed(index, seed);
        ASSERT_EQ(generatornode_detail::hashPortable(index, seed), expected) << index << " " << seed;
        if (fast) {
            ASSERT_EQ(generatornode_detail::hashWithShaInstructions(index, seed), expected) << index << " " << seed;
        }
        // The public operator must agree too, whichever way it computes the value.
        ASSERT_EQ(GeneratorNode(seed)[index], expected);
    }
    // Reached after the loop, so the portable checks have already run when the test is reported as
    // skipped.
    if (!fast) GTEST_SKIP() << "no SHA instructions on this processor; the portable way alone was checked";
}

} // namespace
