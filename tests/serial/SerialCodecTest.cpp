/*
 * Checks the byte format of single values against literal bytes, and how serialize, serializeInto
 * and deserialize string such values together. Values are encoded to bytes, or literal bytes are
 * decoded into a destination, and the decoder's result is the number of bytes it consumed, with 0
 * for failure. Many destinations start with a marker value, so a test can tell an untouched
 * destination from one that was written before the failure. The later tests build on the
 * single-value formats, because a list of values is their bytes laid end to end with no framing.
 * The final test swaps in a misbehaving codec to check deserialize's own bounds check.
 */
#include "serial/SerialCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/UniqueID.h"
#include "serial/NestedPayload.h"
#include "serial/TestRecords.h"

namespace {

using testrec::Bytes;
using testrec::decodeExactly;
using testrec::encoded;


// 258 is 0x0102, so the low byte 02 comes first. The bytes FE FF FF FF read as -2 into an int and
// as 4294967294 into a uint32_t: signedness comes from the destination type and is not recorded in
// the bytes.
TEST(SerialCodecTest, IntegersAreLittleEndianTwosComplement) {
    EXPECT_EQ(encoded<uint32_t>(258), (Bytes{0x02, 0x01, 0x00, 0x00}));
    EXPECT_EQ(encoded<int>(-2), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(encoded<uint8_t>(0xAB), (Bytes{0xAB}));
    EXPECT_EQ(encoded<int8_t>(-1), (Bytes{0xFF}));
    EXPECT_EQ(encoded<uint16_t>(0x1234), (Bytes{0x34, 0x12}));
    EXPECT_EQ(encoded<int64_t>(-2), (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(encoded<uint64_t>(0x0102030405060708), (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));

    Bytes minusTwo{0xFE, 0xFF, 0xFF, 0xFF};
    int asInt = 0;
    uint32_t asUnsigned = 0;
    EXPECT_EQ(decodeExactly(minusTwo, asInt), 4u);
    EXPECT_EQ(asInt, -2);
    EXPECT_EQ(decodeExactly(minusTwo, asUnsigned), 4u);
    EXPECT_EQ(asUnsigned, 0xFFFFFFFEu);
}

// A result of 0 goes with an unchanged destination, so 77 survives three bytes of input. With nine
// bytes the result is still 4, which is what lets a caller step on to the next value.
TEST(SerialCodecTest, IntegerNeedsItsWidthAndReadsNoMore) {
    uint32_t value = 77;
    EXPECT_EQ(decodeExactly(Bytes{1, 2, 3}, value), 0u);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(decodeExactly(Bytes{1, 0, 0, 0, 9, 9, 9, 9, 9}, value), 4u);
    EXPECT_EQ(value, 1u);
    uint8_t byte = 5;
    EXPECT_EQ(decodeExactly(Bytes{}, byte), 0u);
    EXPECT_EQ(byte, 5);
    int64_t wide = 5;
    EXPECT_EQ(decodeExactly(Bytes(7, 0xFF), wide), 0u);
    EXPECT_EQ(wide, 5);
}

// Decoding accepts more than encoding produces: 7F reads as true, but true is written as 01.
// Reading and writing again can therefore change the byte.
TEST(SerialCodecTest, Bool) {
    EXPECT_EQ(encoded(true), (Bytes{0x01}));
    EXPECT_EQ(encoded(false), (Bytes{0x00}));
    bool value = false;
    EXPECT_EQ(decodeExactly(Bytes{0x7F}, value), 1u);
    EXPECT_TRUE(value);
    EXPECT_EQ(decodeExactly(Bytes{0x00, 0x01}, value), 1u);
    EXPECT_FALSE(value);
    value = true;
    EXPECT_EQ(decodeExactly(Bytes{}, value), 0u);
    EXPECT_TRUE(value);
}

TEST(SerialCodecTest, Strings) {
    EXPECT_EQ(encoded(std::string()), (Bytes{0x00}));
    EXPECT_EQ(encoded(std::string("ab")), (Bytes{0x61, 0x62, 0x00}));

    // The result counts the terminator, so 61 62 00 gives 3 and the bytes 63 00 behind it stay for
    // the next value. Without a terminator the text is refused and "old" remains.
    struct Case {
        Bytes bytes;
        size_t result;
        std::string after;
    };
    const Case cases[] = {
        {{0x00}, 1, ""},
        {{0x61, 0x62, 0x00, 0x63, 0x00}, 3, "ab"},
        {{0x61, 0x62}, 0, "old"},
        {{}, 0, "old"},
        {{0xC3, 0xA9, 0x00}, 3, "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        std::string value = "old";
        EXPECT_EQ(decodeExactly(c.bytes, value), c.result);
        EXPECT_EQ(value, c.after);
    }
}

TEST(SerialCodecTest, StringWithNulIsCutSoTheValuesAfterItStillRead) {
    // The explicit length 5 matters: built from the literal alone, the string would already end at
    // the NUL. The encoder drops "cd", so the uint8_t sits at offset 3; writing all five
    // characters would make the reader take 'c' for it.
    Bytes out = serialize(std::string("ab\0cd", 5), uint8_t{7});
    EXPECT_EQ(out, (Bytes{0x61, 0x62, 0x00, 0x07}));
    std::string text;
    uint8_t after = 0;
    EXPECT_EQ(deserialize(out.data(), out.size(), text, after), 4u);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(after, 7);
}

TEST(SerialCodecTest, FloatsKeepTheirBitPattern) {
    EXPECT_EQ(encoded(1.0f), (Bytes{0x00, 0x00, 0x80, 0x3F}));
    // Negative zero equals 0.0f in a comparison, so only the bytes show that the sign bit was
    // kept.
    EXPECT_EQ(encoded(-0.0f), (Bytes{0x00, 0x00, 0x00, 0x80}));

    Bytes nanBits{0x01, 0x00, 0xC0, 0x7F}; // a quiet NaN with a payload bit
    float nan = 0;
    ASSERT_EQ(decodeExactly(nanBits, nan), 4u);
    EXPECT_TRUE(std::isnan(nan));
    // A NaN is unequal even to itself, so the round trip is checked on bytes, including the
    // payload bit in the first one.
    EXPECT_EQ(encoded(nan), nanBits);

    double d = 0;
    EXPECT_EQ(decodeExactly(Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, d), 8u);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(decodeExactly(Bytes{0, 0, 0, 0, 0, 0, 0xF0}, d), 0u);
    EXPECT_EQ(decodeExactly(Bytes{0, 0, 0x80}, nan), 0u);
}

TEST(SerialCodecTest, EnumerationsTakeTheirDeclaredWidth) {
    using testrec::Channel;
    using testrec::MessageType;
    // A Channel fills four bytes in memory but one in the stream, so its codec cannot simply copy
    // sizeof bytes. FF must come back as 255, not as a sign-extended -1.
    static_assert(sizeof(Channel) == 4);
    EXPECT_EQ(encoded(Channel{3}), (Bytes{0x03}));
    Channel channel{};
    EXPECT_EQ(decodeExactly(Bytes{0x03}, channel), 1u);
    EXPECT_EQ(channel, Channel{3});
    EXPECT_EQ(decodeExactly(Bytes{0xFF, 0x01}, channel), 1u);
    EXPECT_EQ(channel, Channel{255});
    EXPECT_EQ(decodeExactly(Bytes{}, channel), 0u);

    EXPECT_EQ(encoded(MessageType{3}), (Bytes{0x03, 0x00, 0x00, 0x00}));
    MessageType type{};
    EXPECT_EQ(decodeExactly(Bytes{0x0C, 0, 0, 0}, type), 4u);
    EXPECT_EQ(type, MessageType::Stomach);
    EXPECT_EQ(decodeExactly(Bytes{0x0C, 0, 0}, type), 0u);
}

TEST(SerialCodecTest, PlainValuesAreTheirBytes) {
    testrec::SessionID session;
    for (int k = 0; k < 32; ++k)
        session.bytes[k] = static_cast<uint8_t>(k + 1);
    Bytes bytes = encoded(session);
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes.front(), 1);
    EXPECT_EQ(bytes.back(), 32);

    testrec::SessionID read;
    EXPECT_EQ(decodeExactly(Bytes(bytes.begin(), bytes.begin() + 31), read), 0u);
    // The 31 bytes are one short, and the first input byte is 1, so a 0 here shows that nothing
    // was copied before the length check.
    EXPECT_EQ(read.bytes[0], 0);
    bytes.push_back(0xEE);
    EXPECT_EQ(decodeExactly(bytes, read), 32u);
    EXPECT_EQ(std::memcmp(read.bytes, session.bytes, 32), 0);

    // Bit 32 lands in the fifth byte, which would be lost if the value were narrowed to 32 bits.
    EXPECT_EQ(encoded(testrec::Permissions{uint64_t{1} << 32}), (Bytes{0, 0, 0, 0, 1, 0, 0, 0}));

    UniqueID id = UniqueID::generate();
    Bytes idBytes = encoded(id);
    EXPECT_EQ(idBytes, Bytes(id.bytes, id.bytes + 16));
    UniqueID back;
    EXPECT_EQ(decodeExactly(idBytes, back), 16u);
    EXPECT_EQ(back, id);
    EXPECT_EQ(decodeExactly(Bytes(15, 0), back), 0u);
}

// The payload has no length in front, so it swallows everything up to the end and has to be the
// last value in a list. Empty input returns 0 but still clears the old {9, 9}, so here 0 does not
// mean untouched.
TEST(SerialCodecTest, NestedPayloadTakesAllThatRemains) {
    NestedPayload payload{{9, 9}};
    EXPECT_EQ(decodeExactly(Bytes{1, 2, 3, 4, 5}, payload), 5u);
    EXPECT_EQ(payload.bytes, (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(decodeExactly(Bytes{}, payload), 0u);
    EXPECT_TRUE(payload.bytes.empty());
    EXPECT_EQ(encoded(NestedPayload{{7, 8}}), (Bytes{7, 8}));
}

TEST(SerialCodecTest, SerializeWritesTheValuesAndNothingElse) {
    EXPECT_TRUE(serialize().empty());
    EXPECT_EQ(serialize(uint32_t{258}), encoded(uint32_t{258}));

    // The AA already in the buffer must survive: serializeInto appends and does not clear.
    Bytes out{0xAA};
    serializeInto(out, uint32_t{1}, std::string("ab"));
    EXPECT_EQ(out, (Bytes{0xAA, 0x01, 0x00, 0x00, 0x00, 0x61, 0x62, 0x00}));

    Bytes together, apart;
    serializeInto(together, -5, std::string("xy"), true);
    serializeInto(apart, -5);
    serializeInto(apart, std::string("xy"));
    serializeInto(apart, true);
    EXPECT_EQ(together, apart);
}

TEST(SerialCodecTest, DeserializeReadsLeftToRightAndStopsAtTheFirstFailure) {
    Bytes six{1, 0, 0, 0, 2, 0};
    uint32_t a = 0, b = 99;
    EXPECT_EQ(deserialize(six.data(), six.size(), a), 4u);
    a = 0;
    // The first value takes four of the six bytes, leaving two for b. The whole call reports 0
    // although a was already set, so after a failure the destinations may be partly new.
    EXPECT_EQ(deserialize(six.data(), six.size(), a, b), 0u);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 99u);

    // The first failure ends it: the string after the failed u64 is untouched.
    Bytes bytes{5, 0x61, 0};
    uint8_t first = 0;
    uint64_t second = 1;
    // The bytes left after the first value, 61 00, would decode as the string "a". "keep"
    // therefore proves that decoding stopped at the u64 and did not skip it.
    std::string third = "keep";
    EXPECT_EQ(deserialize(bytes.data(), bytes.size(), first, second, third), 0u);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(third, "keep");

    // An empty range fails for every list.
    bool flag;
    std::string text;
    NestedPayload payload;
    EXPECT_EQ(deserialize(nullptr, 0, flag), 0u);
    EXPECT_EQ(deserialize(nullptr, 0, text), 0u);
    EXPECT_EQ(deserialize(nullptr, 0, payload), 0u);
    EXPECT_EQ(deserialize(nullptr, 0, flag, text), 0u);
}

TEST(SerialCodecTest, DeserializeReadsBackWhatSerializeWrote) {
    // The argument types choose the codecs, so a bare 200 would be written as a four-byte int. The
    // widths are 1 + 8 + 4 + 5 + 1 + 1 = 20, and the pushed byte makes 21, hence size() - 1 below.
    Bytes out = serialize(uint8_t{200}, int64_t{-3}, 2.5f, std::string("name"), false, testrec::Channel{7});
    out.push_back(0x55); // bytes after the list are not looked at
    uint8_t a;
    int64_t b;
    float c;
    std::string d;
    bool e = true;
    testrec::Channel f;
    EXPECT_EQ(deserialize(out.data(), out.size(), a, b, c, d, e, f), out.size() - 1);
    EXPECT_EQ(a, 200);
    EXPECT_EQ(b, -3);
    EXPECT_EQ(c, 2.5f);
    EXPECT_EQ(d, "name");
    EXPECT_FALSE(e);
    EXPECT_EQ(f, testrec::Channel{7});
}

TEST(SerialCodecTest, PayloadLastTakesTheRestAndFailsWhenNothingIsLeft) {
    Bytes out = serialize(uint16_t{7}, NestedPayload{{1, 2, 3}});
    uint16_t head = 0;
    NestedPayload tail;
    EXPECT_EQ(deserialize(out.data(), out.size(), head, tail), 5u);
    EXPECT_EQ(tail.bytes, (Bytes{1, 2, 3}));

    // An empty payload writes nothing, and reading nothing returns 0, which the list takes for a
    // failure. Head is still set to 9, but a message ending in an empty payload does not read back
    // as a success.
    Bytes headOnly = serialize(uint16_t{9}, NestedPayload{});
    EXPECT_EQ(headOnly.size(), 2u);
    EXPECT_EQ(deserialize(headOnly.data(), headOnly.size(), head, tail), 0u);
    EXPECT_EQ(head, 9);
    EXPECT_TRUE(tail.bytes.empty());
}

// A broken codec that claims more bytes than it was given.
struct Greedy {};

} // namespace

// The specialisation has to stand outside the unnamed namespace, in the scope of the primary
// template, so that namespace is closed above and reopened below.
template<>
struct SerialCodec<Greedy> {
    static void encode(std::vector<uint8_t>& out, const Greedy&) { out.push_back(0); }
    static size_t decode(const uint8_t*, size_t length, Greedy&) { return length + 1; }
};

namespace {

TEST(SerialCodecTest, ACodecClaimingTooMuchFailsTheList) {
    Bytes bytes{1, 0, 0, 0, 0};
    uint32_t value;
    Greedy greedy;
    // After the uint32_t one byte is left and the codec claims two. Trusting that claim would give
    // 4 + 2 = 6 for a five-byte range, so each claim must be held against what remains.
    EXPECT_EQ(deserialize(bytes.data(), bytes.size(), value, greedy), 0u);
    EXPECT_EQ(deserialize(bytes.data(), bytes.size(), greedy), 0u);
}

} // namespace
