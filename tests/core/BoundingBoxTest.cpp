#include "core/BoundingBox.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "core/Flags.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/RGBABytes.h"
#include "core/Vec.h"
#include "support/TestUtil.h"

using ci = cint<int>;
using CBox = BoundingBox<ci>;
using FBox = BoundingBox<fixed>;
using V = glm::vec<3, ci>;

TEST(SideTest, FacesAndVectors) {
    struct Case {
        Side side;
        const char* name;
        int axis, sign;
        Side opposite;
        unsigned mask;
        V out;
    };
    const Case cases[] = {
        {Side::West, "West", 0, -1, Side::East, 1, V(-1, 0, 0)},
        {Side::East, "East", 0, 1, Side::West, 2, V(1, 0, 0)},
        {Side::South, "South", 1, -1, Side::North, 4, V(0, -1, 0)},
        {Side::North, "North", 1, 1, Side::South, 8, V(0, 1, 0)},
        {Side::Bottom, "Bottom", 2, -1, Side::Top, 16, V(0, 0, -1)},
        {Side::Top, "Top", 2, 1, Side::Bottom, 32, V(0, 0, 1)},
    };
    for (size_t i = 0; i < 6; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(Side::all[i], c.side);
        EXPECT_EQ(c.side.asNumber(), static_cast<int>(i));
        EXPECT_STREQ(c.side.name(), c.name);
        EXPECT_EQ(formatString("$+", c.side), c.name);
        EXPECT_EQ(c.side.axis(), c.axis);
        EXPECT_EQ(c.side.sign(), c.sign);
        EXPECT_EQ(c.side.opposite(), c.opposite);
        EXPECT_EQ(c.side.mask(), c.mask);
        EXPECT_EQ(c.side.out(), c.out) << c.name;
        EXPECT_EQ(c.side.in(), -c.out) << c.name;
        EXPECT_EQ(c.side.isX(), c.axis == 0);
        EXPECT_EQ(c.side.isY(), c.axis == 1);
        EXPECT_EQ(c.side.isZ(), c.axis == 2);
    }
    EXPECT_EQ(Side::North.in(), V(0, -1, 0));
    EXPECT_EQ(Side::allX, (std::array<Side, 2>{Side::West, Side::East}));
    EXPECT_EQ(Side::allY, (std::array<Side, 2>{Side::South, Side::North}));
    EXPECT_EQ(Side::allZ, (std::array<Side, 2>{Side::Bottom, Side::Top}));
}

TEST(SideTest, Rotation) {
    struct Case {
        Side face, axis;
        int turns;
        Side result;
    };
    const Case cases[] = {
        {Side::North, Side::Top, 1, Side::East},
        {Side::North, Side::Top, -1, Side::West},
        {Side::North, Side::Top, 4, Side::North},
        {Side::North, Side::Top, 2, Side::South},
        {Side::North, Side::Top, -7, Side::East},
        {Side::North, Side::Bottom, 1, Side::West},
        {Side::Top, Side::Bottom, 1, Side::Top}, // on the axis: unchanged
        {Side::Bottom, Side::Top, 3, Side::Bottom},
        {Side::Top, Side::West, 1, Side::South},
        {Side::Top, Side::East, 1, Side::North},
        {Side::East, Side::South, 1, Side::Bottom},
        {Side::West, Side::North, 1, Side::Bottom},
        {Side::South, Side::West, 1, Side::Bottom},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.face.rotate(c.axis, c.turns), c.result)
            << c.face << " about " << c.axis << " by " << c.turns << " gave " << c.face.rotate(c.axis, c.turns);

    // A quarter turn about a face and one about its opposite undo each other;
    // every rotation about an axis permutes the four faces around it.
    for (Side axis : Side::all)
        for (Side face : Side::all) {
            EXPECT_EQ(face.rotate(axis, 1).rotate(axis.opposite(), 1), face);
            if (face.axis() != axis.axis()) {
                EXPECT_NE(face.rotate(axis, 1).axis(), face.axis());
                EXPECT_NE(face.rotate(axis, 1).axis(), axis.axis());
            }
        }
}

TEST(BoundingBoxTest, OverlapAndIntersection) {
    struct Case {
        CBox a, b;
        bool overlaps;
        CBox intersection;
    };
    const Case cases[] = {
        {{0, 0, 0, 16, 16, 16}, {16, 0, 0, 32, 16, 16}, false, {}}, // touching faces
        {{0, 0, 0, 16, 16, 16}, {8, 8, 8, 24, 24, 24}, true, {8, 8, 8, 16, 16, 16}},
        {{0, 0, 0, 16, 16, 16}, {4, 4, 4, 8, 8, 8}, true, {4, 4, 4, 8, 8, 8}},
        {{0, 0, 0, 16, 16, 16}, {0, 0, 20, 16, 16, 30}, false, {}},
        // an x range across the wrap
        {{2147483640, 0, 0, -2147483640, 1, 1}, {2147483645, 0, 0, 2147483647, 1, 1}, true,
         {2147483645, 0, 0, 2147483647, 1, 1}},
        {{2147483640, 0, 0, -2147483640, 1, 1}, {-2147483645, 0, 0, -10, 1, 1}, true,
         {-2147483645, 0, 0, -2147483640, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.overlaps(c.b), c.overlaps);
        EXPECT_EQ(c.b.overlaps(c.a), c.overlaps);
        EXPECT_EQ(c.a & c.b, c.intersection);
        EXPECT_EQ(c.b & c.a, c.intersection);
    }
    EXPECT_FALSE(CBox::rangeOverlaps(0, 5, 5, 9));
    EXPECT_TRUE(CBox::rangeOverlaps(0, 6, 5, 9));

    FBox f1(fixed(0), fixed(0), fixed(0), fixed(1), fixed(1), fixed(1));
    FBox f2(fixed(0.5), fixed(0.5), fixed(0.5), fixed(2), fixed(2), fixed(2));
    FBox f3(fixed(1), fixed(0), fixed(0), fixed(2), fixed(1), fixed(1));
    EXPECT_TRUE(f1.overlaps(f2));
    EXPECT_FALSE(f1.overlaps(f3));
}

TEST(BoundingBoxTest, VolumeAndSides) {
    EXPECT_EQ(CBox(0, 0, 0, 2, 3, 4).getVolume(), 24);
    EXPECT_EQ(CBox(0, 0, 0, 65536, 65536, 1).getVolume(), 0); // wraps in 32 bits
    EXPECT_EQ(CBox(2147483647, 0, 0, -2147483647, 1, 1).getVolume(), 2); // across the wrap
    EXPECT_EQ(FBox(fixed(0), fixed(0), fixed(0), fixed(0.5), fixed(1.5), fixed(2)).getVolume(), fixed(1.5));

    FBox box(fixed(1), fixed(2), fixed(3), fixed(4), fixed(5), fixed(6));
    const int expected[6] = {1, 4, 2, 5, 3, 6};
    for (Side side : Side::all) EXPECT_EQ(box.getSideValue(side), fixed(expected[side.asNumber()]));
    box.getSideValue(Side::Top) = fixed(9);
    EXPECT_EQ(box.maxZ, fixed(9));

    BoundingBox<double> d(0.5, -0.25, 0, 1, 1, 1.75);
    FBox converted(d);
    EXPECT_EQ(converted, FBox(fixed(0.5), fixed(-0.25), fixed(0), fixed(1), fixed(1), fixed(1.75)));
}

TEST(BoundingBoxTest, RayFace) {
    FBox unit(fixed(0), fixed(0), fixed(0), fixed(1), fixed(1), fixed(1));
    struct Case {
        glm::dvec3 origin, direction;
        std::optional<Side> face;
    };
    const Case cases[] = {
        {{-5, 0.5, 0.5}, {1, 0, 0}, Side::West},
        {{0.5, 0.5, 0.5}, {1, 0, 0}, Side::West}, // from inside: where the line enters, t = -0.5
        {{7, 0.5, 0.5}, {-1, 0, 0}, Side::East},
        {{0.5, -3, 0.5}, {0, 1, 0}, Side::South},
        {{0.5, 0.5, 9}, {0, 0, -2}, Side::Top},
        {{0.5, 0.5, -9}, {0, 0, 1}, Side::Bottom},
        {{-5, 3, 0.5}, {1, 0, 0}, std::nullopt}, // passes beside
        {{-1, -1, 0.5}, {1, 1, 0}, Side::West},  // through an edge: the earlier face wins the tie
        {{-5, 0.5, 0.5}, {1, 0.05, 0}, Side::West},
        {{-5, 0.5, 0.5}, {1, 0.2, 0}, std::nullopt}, // reaches the box's x range above it
    };
    for (const Case& c : cases) {
        std::optional<Side> face = unit.getSideIntersectedByRay(c.origin, c.direction);
        EXPECT_EQ(face, c.face) << formatString("$+ along $+", c.origin, c.direction);
    }
}

namespace {

enum class Permission : unsigned { Chat = 0, Build = 3, Admin = 32, Top = 63 };
using Permissions = Flags<Permission, uint64_t>;

} // namespace

TEST(FlagsTest, MembersAreBits) {
    Permissions p = Permissions::fromRepr((uint64_t(1) << 32) + 8);
    for (unsigned bit = 0; bit < 64; ++bit) EXPECT_EQ(p.contains(Permission(bit)), bit == 3 || bit == 32) << bit;

    Permissions q;
    EXPECT_EQ(q.unpack(), 0u);
    q += Permission::Top;
    q += Permission::Chat;
    EXPECT_EQ(q.unpack(), (uint64_t(1) << 63) | 1);
    EXPECT_FALSE(q.hasAnyOf(p));
    q += Permission::Build;
    EXPECT_TRUE(q.hasAnyOf(p));
    q -= Permission::Build;
    q -= Permission::Build;
    EXPECT_FALSE(q.hasAnyOf(p));
    q |= p;
    EXPECT_TRUE(q == Permissions::fromRepr((uint64_t(1) << 63) | (uint64_t(1) << 32) | 9));

    q.setAll();
    EXPECT_EQ(q.unpack(), ~uint64_t(0));
    for (unsigned bit = 0; bit < 64; ++bit) EXPECT_TRUE(q.contains(Permission(bit)));

    enum class Channel : uint8_t { A = 0, H = 7 };
    Flags<Channel, uint8_t> channels;
    channels += Channel::H;
    EXPECT_EQ(channels.unpack(), 0x80);
}

TEST(RGBABytesTest, NormalizedVector) {
    glm::vec4 v = RGBABytes{255, 0, 128, 255}.toNormalizedVec();
    EXPECT_FLOAT_EQ(v.r, 1.0f);
    EXPECT_FLOAT_EQ(v.g, 0.0f);
    EXPECT_FLOAT_EQ(v.b, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(v.a, 1.0f);
}

namespace {

volatile int boxSink;

} // namespace

TEST(BoundingBoxDeathTest, InvalidSideStops) {
    std::string log = testutil::crashLogOf([] {
        CBox box;
        boxSink = box.getSideValue(Side(6));
    });
    EXPECT_NE(log.find("[CRASH] BoundingBox::getSideValue() given invalid side number\n"), std::string::npos);
}
