/*
 * Pins the byte form of the core value types and checks that it reads back. Numbers are
 * little-endian at fixed width, and several values are laid end to end without padding. A decoder
 * returns the number of bytes it used, or 0 on failure, in which case the target must keep its old
 * value.
 */
#include "core/ValueCodecs.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "serial/SerialGlm.h"

using Bytes = std::vector<uint8_t>;

TEST(ValueCodecsTest, ScalarForms) {
    EXPECT_EQ(serialize(cint<int>(-2)), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(serialize(cint<long long>(258)), (Bytes{2, 1, 0, 0, 0, 0, 0, 0}));
    // Raw units are 1/2^32: -1.25 × 2^32 is 0xFFFFFFFEC0000000, written low byte first.
    EXPECT_EQ(serialize(fixed(-1.25)), (Bytes{0, 0, 0, 0xC0, 0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(serialize(Side::Top), (Bytes{5, 0, 0, 0}));
    EXPECT_EQ(serialize(RGBABytes{1, 2, 3, 4}), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(serialize(glm::vec<3, cint<int>>(1, -1, 2)),
              (Bytes{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}));

    Bytes bytes = serialize(cint<int>(INT_MIN), fixed::fromRaw(LLONG_MIN + 5), Side::South, RGBABytes{9, 8, 7, 6});
    cint<int> c;
    fixed f;
    Side s = Side::West;
    RGBABytes colour;
    // 4 + 8 + 4 + 4 bytes, read in the order they were written.
    ASSERT_EQ(deserialize(bytes.data(), bytes.size(), c, f, s, colour), 20u);
    EXPECT_EQ(c, INT_MIN);
    EXPECT_EQ(f.getRaw(), LLONG_MIN + 5);
    EXPECT_EQ(s, Side::South);
    EXPECT_EQ(colour, (RGBABytes{9, 8, 7, 6}));
}

TEST(ValueCodecsTest, FailedDecodes) {
    Side side = Side::North;
    // One past the last side, -1, a value whose low byte alone would look valid, and one byte too
    // few.
    for (Bytes bad : {Bytes{6, 0, 0, 0}, Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes{0, 0, 0, 1}, Bytes{5, 0, 0}}) {
        EXPECT_EQ(SerialCodec<Side>::decode(bad.data(), bad.size(), side), 0u);
        EXPECT_EQ(side, Side::North);
    }
    fixed f(3);
    Bytes seven(7, 0);
    EXPECT_EQ(SerialCodec<fixed>::decode(seven.data(), seven.size(), f), 0u);
    EXPECT_EQ(f, fixed(3));
}

TEST(ValueCodecsTest, BoxForm) {
    using Box = BoundingBox<cint<int>>;
    // Extreme values in unequal coordinates, so that swapped fields or a lost sign would show.
    Box box(1, -2, 3, INT_MAX, 5, INT_MIN);
    Bytes bytes = serialize(box);
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
    Box back;
    EXPECT_EQ(SerialCodec<Box>::decode(bytes.data(), bytes.size(), back), 24u);
    EXPECT_EQ(back, box);

    Bytes golden(24, 0);
    golden[0] = 1;
    Box decoded(9, 9, 9, 9, 9, 9);
    // One byte short of the 24 needed, so not even the coordinates that are present may be stored.
    EXPECT_EQ(SerialCodec<Box>::decode(golden.data(), 23, decoded), 0u);
    EXPECT_EQ(decoded, Box(9, 9, 9, 9, 9, 9)); // untouched
    golden.push_back(0xAA);                    // bytes after the box are not read
    EXPECT_EQ(SerialCodec<Box>::decode(golden.data(), golden.size(), decoded), 24u);
    EXPECT_EQ(decoded, Box(1, 0, 0, 0, 0, 0));
}
