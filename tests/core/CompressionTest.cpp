#include "core/Compression.h"

#include <gtest/gtest.h>

#include <random>

#include <zlib.h>

namespace {
constexpr size_t noLimit = ~size_t{0};

std::vector<uint8_t> randomBytes(size_t size) {
    std::mt19937 random(42);
    std::vector<uint8_t> bytes(size);
    for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}
} // namespace

TEST(CompressionTest, RoundTrips) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int level;
    };
    const Case cases[] = {
        {"empty", {}, 9},
        {"one byte", {0x5a}, 9},
        // Inflates to far more than four times its stream: the guess doubles.
        {"1 MiB of zeros", std::vector<uint8_t>(1 << 20, 0), 9},
        {"random", randomBytes(100000), 6},
        {"stored", randomBytes(5000), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> packed{1, 2, 3}, unpacked{7};
        compressBytes(c.data, packed, c.level);
        ASSERT_GE(packed.size(), 2u);
        EXPECT_EQ(packed[0] & 0x0f, 8); // RFC 1950 header: deflate
        ASSERT_TRUE(uncompressBytes(packed, unpacked, noLimit));
        EXPECT_EQ(unpacked, c.data);
    }
}

TEST(CompressionTest, BrokenStreamsFail) {
    std::vector<uint8_t> data = randomBytes(3000), packed, out;
    compressBytes(data, packed, 9);

    EXPECT_FALSE(uncompressBytes({}, out, noLimit));
    std::vector<uint8_t> truncated(packed.begin(), packed.end() - 1);
    EXPECT_FALSE(uncompressBytes(truncated, out, noLimit));
    std::vector<uint8_t> half(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
    EXPECT_FALSE(uncompressBytes(half, out, noLimit));
    std::vector<uint8_t> corrupt = packed;
    corrupt[corrupt.size() - 2] ^= 0x40; // checksum no longer matches
    EXPECT_FALSE(uncompressBytes(corrupt, out, noLimit));
    EXPECT_FALSE(uncompressBytes(data, out, noLimit)); // not a zlib stream at all
}

TEST(CompressionTest, OutputLimitIsExact) {
    std::vector<uint8_t> table(8192, 3), packed, out;
    compressBytes(table, packed, 9);
    EXPECT_TRUE(uncompressBytes(packed, out, 8192));
    EXPECT_EQ(out, table);
    EXPECT_FALSE(uncompressBytes(packed, out, 8191));
    EXPECT_FALSE(uncompressBytes(packed, out, 0));
}

TEST(CompressionTest, BombAboveTheLimitFailsWithoutGrowingPastIt) {
    // 64 MiB of zeros in a stream of about 64 KiB.
    std::vector<uint8_t> packed, out;
    compressBytes(std::vector<uint8_t>(64 << 20, 0), packed, 1);
    ASSERT_LT(packed.size(), 1u << 20);
    const size_t limit = 1 << 20;
    EXPECT_FALSE(uncompressBytes(packed, out, limit));
    EXPECT_LE(out.capacity(), limit + 1);
}

// The stream kept per thread and level gives compress2's bytes, call after
// call and with levels mixed.
TEST(CompressionTest, SameBytesAsCompress2) {
    std::vector<uint8_t> text(20000);
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("kelmorvane "[i % 11] + i / 997);
    const std::vector<uint8_t> inputs[] = {{}, {0x5a}, text, randomBytes(3000), std::vector<uint8_t>(8192, 0)};
    for (int round = 0; round < 2; ++round)
        for (int level : {9, 6, 0, 9, 1}) {
            for (const auto& input : inputs) {
                std::vector<uint8_t> expected(compressBound(input.size()));
                uLongf length = expected.size();
                ASSERT_EQ(compress2(expected.data(), &length, input.data(), input.size(), level), Z_OK);
                expected.resize(length);
                std::vector<uint8_t> packed;
                compressBytes(input, packed, level);
                EXPECT_EQ(packed, expected) << "level " << level << ", " << input.size() << " bytes";
            }
        }
}
