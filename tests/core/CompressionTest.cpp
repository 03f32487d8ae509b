#include "core/Compression.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include <zlib.h>

namespace compression_test {
constexpr size_t noLimit = ~size_t{0};

std::vector<uint8_t> randomBytes(size_t size, unsigned seed = 42) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}

// Text-like bytes that compress well but not trivially.
std::vector<uint8_t> textBytes(size_t size) {
    std::vector<uint8_t> text(size);
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("kelmorvane "[i % 11] + i / 997);
    return text;
}

// zlib itself, the reference implementation of the format.
std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& input, int level) {
    std::vector<uint8_t> out(compressBound(input.size()));
    uLongf length = out.size();
    EXPECT_EQ(compress2(out.data(), &length, input.data(), input.size(), level), Z_OK);
    out.resize(length);
    return out;
}

// The inflated bytes, or nothing when zlib refuses the stream.
std::optional<std::vector<uint8_t>> zlibUncompress(const std::vector<uint8_t>& stream, size_t size) {
    std::vector<uint8_t> out(std::max<size_t>(size, 1));
    uLongf length = size;
    if (uncompress(out.data(), &length, stream.data(), stream.size()) != Z_OK) return std::nullopt;
    out.resize(length);
    return out;
}

TEST(CompressionTest, RoundTrips) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int level;
    };
    const Case cases[] = {
        {"empty", {}, 9},
        {"one byte", {0x5a}, 9},
        // Inflates to far more than four times its stream: the room doubles.
        {"1 MiB of zeros", std::vector<uint8_t>(1 << 20, 0), 9},
        {"random", randomBytes(100000), 6},
        {"stored", randomBytes(5000), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> packed{1, 2, 3}, unpacked{7};
        compressBytes(c.data, packed, c.level);
        ASSERT_GE(packed.size(), 2u);
        EXPECT_LE(packed.size(), compressedSizeBound(c.data.size()));
        EXPECT_EQ(packed[0] & 0x0f, 8); // RFC 1950 header: deflate
        ASSERT_TRUE(uncompressBytes(packed, unpacked, noLimit));
        EXPECT_EQ(unpacked, c.data);
        std::vector<uint8_t> exact(c.data.size(), 0xEE);
        EXPECT_EQ(inflateExactly(packed, exact), InflateResult::Done);
        EXPECT_EQ(exact, c.data);
    }
}

// Streams written by zlib read back here and the other way round, at every
// level the program uses and the edges of the range.
TEST(CompressionTest, ReadsAndWritesZlibStreams) {
    const std::vector<uint8_t> inputs[] = {{},           {0x5a},  textBytes(20000), randomBytes(3000),
                                           std::vector<uint8_t>(8192, 0), std::vector<uint8_t>(1 << 20, 7)};
    for (int level : {0, 1, 6, 9})
        for (const auto& input : inputs) {
            SCOPED_TRACE(testing::Message() << "level " << level << ", " << input.size() << " bytes");
            std::vector<uint8_t> ours;
            compressBytes(input, ours, level);
            EXPECT_EQ(zlibUncompress(ours, input.size()), input);

            std::vector<uint8_t> theirs = zlibCompress(input, level), out;
            ASSERT_TRUE(uncompressBytes(theirs, out, noLimit));
            EXPECT_EQ(out, input);
            std::vector<uint8_t> exact(input.size());
            EXPECT_EQ(inflateExactly(theirs, exact), InflateResult::Done);
            EXPECT_EQ(exact, input);
        }
}

// A store file may hold tables written by zlib: each fits the bound that
// reads check stored tables against.
TEST(CompressionTest, BoundCoversBothLibraries) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{8192}, size_t{65536}, size_t{1} << 20}) {
        SCOPED_TRACE(size);
        EXPECT_GE(compressedSizeBound(size), compressBound(size));
        std::vector<uint8_t> input = randomBytes(size, 7), packed;
        for (int level : {0, 9}) {
            compressBytes(input, packed, level);
            EXPECT_LE(packed.size(), compressedSizeBound(size));
        }
    }
}

// Damaged streams of both libraries are refused by both inflates: empty,
// cut at every length, corrupt, or no zlib stream at all.
TEST(CompressionTest, BrokenStreamsFail) {
    std::vector<uint8_t> data = randomBytes(3000), ours, out;
    compressBytes(data, ours, 9);
    const std::vector<uint8_t> text = textBytes(3000);
    std::vector<uint8_t> textOurs;
    compressBytes(text, textOurs, 9);
    struct Stream {
        const char* name;
        std::vector<uint8_t> packed;
        size_t size;
    };
    const Stream streams[] = {{"ours, random", ours, data.size()},
                              {"zlib, random", zlibCompress(data, 9), data.size()},
                              {"ours, text", textOurs, text.size()},
                              {"zlib, text", zlibCompress(text, 9), text.size()}};
    std::vector<uint8_t> exact(data.size());
    EXPECT_FALSE(uncompressBytes({}, out, noLimit));
    EXPECT_EQ(inflateExactly({}, exact), InflateResult::Damaged);
    EXPECT_EQ(inflateExactly({}, {}), InflateResult::Damaged);
    for (const auto& s : streams) {
        SCOPED_TRACE(s.name);
        exact.assign(s.size, 0);
        for (size_t cut = 0; cut < s.packed.size(); ++cut) {
            std::span<const uint8_t> prefix(s.packed.data(), cut);
            ASSERT_FALSE(uncompressBytes(prefix, out, noLimit)) << "cut to " << cut << " bytes";
            ASSERT_EQ(inflateBytes(prefix, out, s.size), InflateResult::Damaged) << "cut to " << cut << " bytes";
            ASSERT_EQ(inflateExactly(prefix, exact), InflateResult::Damaged) << "cut to " << cut << " bytes";
        }
        std::vector<uint8_t> corrupt = s.packed;
        corrupt[corrupt.size() - 2] ^= 0x40; // checksum no longer matches
        EXPECT_FALSE(uncompressBytes(corrupt, out, noLimit));
        EXPECT_EQ(inflateExactly(corrupt, exact), InflateResult::Damaged);
        std::vector<uint8_t> badHeader = s.packed;
        badHeader[1] ^= 0x01; // header check bits no longer divide by 31
        EXPECT_FALSE(uncompressBytes(badHeader, out, noLimit));
        EXPECT_EQ(inflateExactly(badHeader, exact), InflateResult::Damaged);
    }
    EXPECT_FALSE(uncompressBytes(data, out, noLimit)); // not a zlib stream at all
    exact.assign(data.size(), 0);
    EXPECT_EQ(inflateExactly(data, exact), InflateResult::Damaged);
}

TEST(CompressionTest, OutputLimitIsExact) {
    std::vector<uint8_t> table(8192, 3), packed, out;
    compressBytes(table, packed, 9);
    EXPECT_TRUE(uncompressBytes(packed, out, 8192));
    EXPECT_EQ(out, table);
    EXPECT_EQ(inflateBytes(packed, out, 8191), InflateResult::TooLarge);
    EXPECT_EQ(inflateBytes(packed, out, 0), InflateResult::TooLarge);
    // Bytes after the end of the stream are not part of it.
    std::vector<uint8_t> trailing = packed;
    trailing.insert(trailing.end(), {1, 2, 3, 4, 5});
    EXPECT_TRUE(uncompressBytes(trailing, out, 8192));
    EXPECT_EQ(out, table);
}

// A stream of known size inflates in place, and only when it has that size.
TEST(CompressionTest, ExactInflateNeedsTheExactSize) {
    std::vector<uint8_t> table = textBytes(8192), packed;
    compressBytes(table, packed, 9);
    std::vector<uint8_t> into(8192);
    EXPECT_EQ(inflateExactly(packed, into), InflateResult::Done);
    EXPECT_EQ(into, table);
    into.assign(8191, 0);
    EXPECT_EQ(inflateExactly(packed, into), InflateResult::TooLarge);
    into.assign(8193, 0);
    EXPECT_EQ(inflateExactly(packed, into), InflateResult::TooSmall);
    // A short stream is only the wrong size when it is sound; with a broken
    // checksum it is damaged.
    std::vector<uint8_t> small = textBytes(100), smallPacked;
    compressBytes(small, smallPacked, 9);
    into.assign(8192, 0);
    EXPECT_EQ(inflateExactly(smallPacked, into), InflateResult::TooSmall);
    smallPacked.back() ^= 0x01;
    EXPECT_EQ(inflateExactly(smallPacked, into), InflateResult::Damaged);
}

// A caller's buffer reused from an earlier result is inflated into when it
// has room; the results are those of a fresh buffer, whether the room is
// enough, too small or cut by the limit, and for broken streams.
TEST(CompressionTest, ReusedOutputBuffersGiveTheSameResults) {
    const std::vector<uint8_t> data = textBytes(8192);
    std::vector<uint8_t> packed;
    compressBytes(data, packed, 9);
    std::vector<uint8_t> truncated(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
    std::vector<uint8_t> corrupt = packed;
    corrupt[corrupt.size() - 2] ^= 0x40;
    struct Case {
        const char* name;
        size_t capacity;
        const std::vector<uint8_t>* stream;
        size_t limit;
        InflateResult expected;
    };
    const Case cases[] = {
        {"room to spare", 16384, &packed, noLimit, InflateResult::Done},
        {"exact room", 8192, &packed, noLimit, InflateResult::Done},
        {"room one short", 8191, &packed, noLimit, InflateResult::Done},
        {"room cut by the limit", 16384, &packed, 8192, InflateResult::Done},
        {"limit one short", 16384, &packed, 8191, InflateResult::TooLarge},
        {"room of the limit, too small", 4096, &packed, 4096, InflateResult::TooLarge},
        {"larger than kept room", 1 << 20, &packed, noLimit, InflateResult::Done},
        {"truncated", 16384, &truncated, noLimit, InflateResult::Damaged},
        {"truncated at the limit", 16384, &truncated, 8192, InflateResult::Damaged},
        {"corrupt", 16384, &corrupt, noLimit, InflateResult::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out(c.capacity, 0xEE);
        out.clear();
        ASSERT_EQ(inflateBytes(*c.stream, out, c.limit), c.expected);
        if (c.expected == InflateResult::Done) {
            EXPECT_EQ(out, data);
        }
        // The same call on a fresh buffer agrees.
        std::vector<uint8_t> fresh;
        EXPECT_EQ(inflateBytes(*c.stream, fresh, c.limit), c.expected);
    }
}

// Into a caller's room of the size bound: the very stream compressBytes
// makes, for bytes that shrink, bytes that do not and none, at every level
// a caller uses; nothing is written past the room.
TEST(CompressionTest, CompressIntoARoomWritesTheSameStream) {
    for (const std::vector<uint8_t>& data : {textBytes(2048), randomBytes(65535), std::vector<uint8_t>()}) {
        for (int level : {1, 6, 9}) {
            SCOPED_TRACE(testing::Message() << data.size() << " bytes, level " << level);
            std::vector<uint8_t> expected;
            compressBytes(data, expected, level);
            const size_t bound = compressedSizeBound(data.size());
            std::vector<uint8_t> room(bound + 16, 0xEE);
            const size_t length = compressInto(data, room.data(), level);
            ASSERT_LE(length, bound);
            EXPECT_EQ(std::vector<uint8_t>(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(length)), expected);
            for (size_t i = bound; i < room.size(); ++i) ASSERT_EQ(room[i], 0xEE) << "byte " << i;
        }
    }
}

TEST(CompressionTest, BombAboveTheLimitFailsWithoutGrowingPastIt) {
    // 64 MiB of zeros in a stream of about 64 KiB.
    std::vector<uint8_t> packed, out;
    compressBytes(std::vector<uint8_t>(64 << 20, 0), packed, 1);
    ASSERT_LT(packed.size(), 1u << 20);
    const size_t limit = 1 << 20;
    EXPECT_EQ(inflateBytes(packed, out, limit), InflateResult::TooLarge);
    EXPECT_LE(out.capacity(), limit + 1);
    std::vector<uint8_t> exact(limit);
    EXPECT_EQ(inflateExactly(packed, exact), InflateResult::TooLarge);
}

// The compressors and the inflate room kept per thread give the same bytes
// on every thread, call after call and with levels and sizes mixed.
TEST(CompressionTest, SameBytesOnEveryThread) {
    const std::vector<uint8_t> inputs[] = {{}, {0x5a}, textBytes(20000), randomBytes(3000),
                                           std::vector<uint8_t>(300000, 0)};
    const int levels[] = {9, 6, 0, 9, 1};
    std::vector<std::vector<uint8_t>> expected;
    for (int level : levels)
        for (const auto& input : inputs) compressBytes(input, expected.emplace_back(), level);

    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                size_t k = 0;
                for (int level : levels)
                    for (const auto& input : inputs) {
                        std::vector<uint8_t> packed, unpacked;
                        compressBytes(input, packed, level);
                        if (packed != expected[k++]) ++failures[t];
                        if (!uncompressBytes(packed, unpacked, noLimit) || unpacked != input) ++failures[t];
                    }
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

// A zlib stream put together from parts: a level's header, a stored block,
// a raw deflate body, and the checksum combined from the parts' own.
TEST(CompressionTest, StreamsPutTogetherFromPartsReadAsOne) {
    for (int level : {1, 4, 6, 9}) {
        uint8_t header[2];
        zlibHeader(level, header);
        const std::vector<uint8_t> reference = zlibCompress(textBytes(100), level);
        EXPECT_EQ(header[0], reference[0]) << level;
        EXPECT_EQ(header[1], reference[1]) << level;
    }
    struct Case {
        std::vector<uint8_t> head, rest;
    } cases[] = {{{1, 2, 3}, textBytes(5000)}, {{}, textBytes(1)}, {randomBytes(7, 3), randomBytes(70000, 4)},
                 {{0xFF, 0xFF, 0xFF}, std::vector<uint8_t>(200000, 0xFF)}};
    for (const Case& c : cases) {
        std::vector<uint8_t> whole = c.head;
        whole.insert(whole.end(), c.rest.begin(), c.rest.end());
        const uint32_t expected = static_cast<uint32_t>(::adler32(1, whole.data(), static_cast<uInt>(whole.size())));
        const uint32_t combined = combineAdler32(adler32Of(1, c.head), adler32Of(1, c.rest), c.rest.size());
        EXPECT_EQ(combined, expected) << c.rest.size();

        std::vector<uint8_t> stream(2);
        zlibHeader(6, stream.data());
        const uint16_t length = static_cast<uint16_t>(c.head.size());
        for (uint8_t byte : {uint8_t(0), uint8_t(length), uint8_t(length >> 8), uint8_t(~length), uint8_t(~length >> 8)})
            stream.push_back(byte);
        stream.insert(stream.end(), c.head.begin(), c.head.end());
        std::vector<uint8_t> body(deflateSizeBound(c.rest.size()));
        body.resize(deflateInto(c.rest, body.data(), 6));
        stream.insert(stream.end(), body.begin(), body.end());
        for (int shift : {24, 16, 8, 0}) stream.push_back(static_cast<uint8_t>(combined >> shift));

        std::vector<uint8_t> ours;
        ASSERT_TRUE(uncompressBytes(stream, ours, whole.size())) << c.rest.size();
        EXPECT_EQ(ours, whole);
        EXPECT_EQ(zlibUncompress(stream, whole.size()), whole);
    }
}

} // namespace compression_test
