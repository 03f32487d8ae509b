#include "core/MurmurHash3.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/JHash.h"

namespace {

uint32_t hashOfFeeds(const std::vector<std::string>& feeds) {
    MurmurHash3 hash;
    for (const std::string& piece : feeds) hash.feed(piece.data(), piece.size());
    return hash.digest();
}

} // namespace

// One feed is the standard MurmurHash3 x86 32-bit hash with seed 0x12345678
// (values from an independent implementation).
TEST(MurmurHash3Test, OneFeedMatchesTheStandardHash) {
    struct Case {
        const char* text;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 0xe37cd1bc},
        {"a", 0x32fa0dd1},
        {"ab", 0xdcbdb148},
        {"abc", 0x8675b952},
        {"abcd", 0x587a9bee},
        {"abcde", 0x6940584d},
        {"Hello, world!", 0x4a498ec7},
        {"The quick brown fox jumps over the lazy dog", 0x92db68aa},
    };
    for (const Case& c : cases) EXPECT_EQ(hashOfFeeds({c.text}), c.hash) << c.text;
}

// A feed mixes its own 1 to 3 trailing bytes instead of carrying them over, so
// only feeds of whole 4-byte blocks join seamlessly. Stored hash tables depend
// on these exact values.
TEST(MurmurHash3Test, SplitFeedsJoinOnlyAtWholeBlocks) {
    struct Case {
        std::vector<std::string> feeds;
        uint32_t hash;
    };
    const Case cases[] = {
        {{"abcd", "e"}, 0x6940584d},  // = "abcde" in one feed
        {{"", "abcd", ""}, 0x587a9bee}, // empty feeds change nothing
        {{"ab", "cd"}, 0x89984ad0},   // differs from "abcd"
        {{"abc", "abc"}, 0x2de4a219}, // a name fed twice, not "abcabc"
    };
    for (const Case& c : cases) EXPECT_EQ(hashOfFeeds(c.feeds), c.hash);
    EXPECT_NE(hashOfFeeds({"ab", "cd"}), hashOfFeeds({"abcd"}));
    EXPECT_NE(hashOfFeeds({"abc", "abc"}), hashOfFeeds({"abcabc"}));
}

TEST(MurmurHash3Test, DigestLeavesTheStateUnchanged) {
    MurmurHash3 hash;
    hash.feed("abcd", 4);
    EXPECT_EQ(hash.digest(), hash.digest());
    hash.feed("e", 1);
    EXPECT_EQ(hash.digest(), 0x6940584du);
}

TEST(MurmurHash3Test, JHash) {
    // Reference: the shift-and-add form of the same steps.
    auto reference = [](uint32_t x) {
        x += x << 10;
        x ^= x >> 6;
        x += x << 3;
        x ^= x >> 11;
        x += x << 15;
        return x;
    };
    struct Case {
        uint32_t in, out;
    };
    const Case cases[] = {{0, 0}, {1, 0x124ea49d}, {0xffffffff, reference(0xffffffff)}};
    for (const Case& c : cases) EXPECT_EQ(jhash(c.in), c.out) << c.in;
    for (uint32_t x = 12345; x < 12345 + 1000; ++x) ASSERT_EQ(jhash(x), reference(x));
    static_assert(jhash(0) == 0);
}
