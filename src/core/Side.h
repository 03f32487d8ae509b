#pragma once
// One of the six faces of a block. The axis is value / 2 (0 x, 1 y, 2 z) and
// odd values face the positive direction.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <iosfwd>

#include "core/cint.h"

class Side {
public:
    static const Side West, East, South, North, Bottom, Top;
    static const std::array<Side, 6> all;
    static const std::array<Side, 2> allX, allY, allZ;

    constexpr Side(int value) : value(value) {}
    constexpr int asNumber() const { return value; }
    friend constexpr bool operator==(Side a, Side b) { return a.value == b.value; }

    constexpr int axis() const { return value / 2; }
    constexpr int sign() const { return (value & 1) ? 1 : -1; }
    constexpr Side opposite() const { return Side(value ^ 1); }
    constexpr bool isX() const { return axis() == 0; }
    constexpr bool isY() const { return axis() == 1; }
    constexpr bool isZ() const { return axis() == 2; }
    // Only bit `value` set: six faces fit in one byte.
    constexpr uint8_t mask() const { return static_cast<uint8_t>(1u << value); }

    // The outward unit vector, and its negation; inline, as every neighbour
    // look-up asks.
    glm::vec<3, cint<int>> out() const {
        int s = sign();
        return {axis() == 0 ? s : 0, axis() == 1 ? s : 0, axis() == 2 ? s : 0};
    }
    glm::vec<3, cint<int>> in() const { return -out(); }
    // "West", "East", "South", "North", "Bottom" or "Top".
    const char* name() const;
    // The face this face becomes when the block turns by quarterTurns about
    // the axis through `axis`, each step clockwise as seen from outside
    // looking at `axis`. A face on the axis itself stays where it is.
    Side rotate(Side axis, int quarterTurns) const;

private:
    int value;
};

inline constexpr Side Side::West{0};
inline constexpr Side Side::East{1};
inline constexpr Side Side::South{2};
inline constexpr Side Side::North{3};
inline constexpr Side Side::Bottom{4};
inline constexpr Side Side::Top{5};
inline constexpr std::array<Side, 6> Side::all{West, East, South, North, Bottom, Top};
inline constexpr std::array<Side, 2> Side::allX{West, East};
inline constexpr std::array<Side, 2> Side::allY{South, North};
inline constexpr std::array<Side, 2> Side::allZ{Bottom, Top};

// The face's name.
std::ostream& operator<<(std::ostream& stream, Side side);
