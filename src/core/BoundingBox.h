#pragma once
// An axis-aligned box of six values: minimum x, y, z, then maximum x, y, z.
// Overlap tests treat it as half-open (boxes that only touch do not overlap),
// the ray test as closed. Comparisons are those of T, so boxes over cint and
// fixed compare by the sign of the wrapped difference.
#include <optional>
#include <glm/vec3.hpp>

#include "core/Side.h"
#include "core/cint.h"
#include "core/fixed.h"

[[noreturn]] void crashInvalidBoxSide();

template <typename T>
struct BoundingBox {
    T minX{}, minY{}, minZ{}, maxX{}, maxY{}, maxZ{};

    constexpr BoundingBox() = default;
    constexpr BoundingBox(T minX, T minY, T minZ, T maxX, T maxY, T maxZ)
        : minX(minX), minY(minY), minZ(minZ), maxX(maxX), maxY(maxY), maxZ(maxZ) {}
    // Each value converted to T: a box over double becomes a box over fixed
    // with every value times 2^32, truncated toward zero.
    template <typename S>
    explicit constexpr BoundingBox(const BoundingBox<S>& other)
        : minX(other.minX), minY(other.minY), minZ(other.minZ), maxX(other.maxX), maxY(other.maxY),
          maxZ(other.maxZ) {}

    static constexpr bool rangeOverlaps(T aMin, T aMax, T bMin, T bMax) { return aMin < bMax && bMin < aMax; }
    constexpr bool overlaps(const BoundingBox& other) const {
        return rangeOverlaps(minX, maxX, other.minX, other.maxX) && rangeOverlaps(minY, maxY, other.minY, other.maxY) &&
               rangeOverlaps(minZ, maxZ, other.minZ, other.maxZ);
    }

    // dx × (dy × dz), wrapping (cint) or rounded per product (fixed).
    constexpr T getVolume() const { return (maxX - minX) * ((maxY - minY) * (maxZ - minZ)); }

    // The common part; the all-zero box when the boxes do not overlap.
    friend constexpr BoundingBox operator&(const BoundingBox& a, const BoundingBox& b) {
        // Per axis: the larger minimum and the smaller maximum; the first axis
        // without room ends it.
        auto clip = [](T aMin, T aMax, T bMin, T bMax, T& low, T& high) {
            low = aMin < bMin ? bMin : aMin;
            high = bMax < aMax ? bMax : aMax;
            return high > low;
        };
        BoundingBox result;
        if (!clip(a.minX, a.maxX, b.minX, b.maxX, result.minX, result.maxX) ||
            !clip(a.minY, a.maxY, b.minY, b.maxY, result.minY, result.maxY) ||
            !clip(a.minZ, a.maxZ, b.minZ, b.maxZ, result.minZ, result.maxZ))
            return BoundingBox();
        return result;
    }

    friend constexpr bool operator==(const BoundingBox& a, const BoundingBox& b) {
        return a.minX == b.minX && a.minY == b.minY && a.minZ == b.minZ && a.maxX == b.maxX && a.maxY == b.maxY &&
               a.maxZ == b.maxZ;
    }

    // The coordinate on a face: West minimum x, East maximum x, South minimum
    // y, North maximum y, Bottom minimum z, Top maximum z.
    constexpr T& getSideValue(Side side) {
        switch (side.asNumber()) {
        case 0: return minX;
        case 1: return maxX;
        case 2: return minY;
        case 3: return maxY;
        case 4: return minZ;
        case 5: return maxZ;
        default: crashInvalidBoxSide();
        }
    }
    constexpr const T& getSideValue(Side side) const { return const_cast<BoundingBox*>(this)->getSideValue(side); }

    // The face through which the line origin + t × direction enters the box:
    // of the faces whose plane it crosses inside the face (bounds included),
    // the one with the smallest t, the earlier face winning a tie. t may be
    // negative. Only for boxes over fixed.
    std::optional<Side> getSideIntersectedByRay(const glm::dvec3& origin, const glm::dvec3& direction) const;
};

template <>
std::optional<Side> BoundingBox<fixed>::getSideIntersectedByRay(const glm::dvec3& origin,
                                                                const glm::dvec3& direction) const;
