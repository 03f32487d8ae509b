#pragma once
// Vector arithmetic the player's sources share.
#include <cmath>

#include "entities/PhysicsEntity.h"

namespace {

inline double lengthOf(const fixed3& v) {
    double x = double(v.x), y = double(v.y), z = double(v.z);
    return std::sqrt(x * x + y * y + z * z);
}

} // namespace
