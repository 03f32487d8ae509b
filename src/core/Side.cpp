#include "core/Side.h"

#include <ostream>

namespace {

const char* const names[6] = {"West", "East", "South", "North", "Bottom", "Top"};

// For each axis face, the four faces around it in the order one quarter turn
// clockwise (seen from outside, looking at the axis face) moves them.
const int rings[6][4] = {
    {5, 2, 4, 3}, // West: Top, South, Bottom, North
    {5, 3, 4, 2}, // East: Top, North, Bottom, South
    {5, 1, 4, 0}, // South: Top, East, Bottom, West
    {5, 0, 4, 1}, // North: Top, West, Bottom, East
    {3, 0, 2, 1}, // Bottom: North, West, South, East
    {3, 1, 2, 0}, // Top: North, East, South, West
};

} // namespace

const char* Side::name() const { return names[value]; }

Side Side::rotate(Side axis, int quarterTurns) const {
    if (this->axis() == axis.axis()) return *this;
    const int* ring = rings[axis.value];
    int at = 0;
    while (ring[at] != value) ++at;
    int steps = ((quarterTurns % 4) + 4) % 4;
    return Side(ring[(at + steps) % 4]);
}

std::ostream& operator<<(std::ostream& stream, Side side) { return stream << side.name(); }
