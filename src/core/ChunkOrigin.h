#pragma once
// The corner of the 16-cell chunk that holds a block position.
#include <glm/vec3.hpp>

#include "core/cint.h"

inline glm::vec<3, cint<int>> chunkOriginOf(const glm::vec<3, cint<int>>& p) {
    return {cint<int>(static_cast<int>(p.x) & ~15), cint<int>(static_cast<int>(p.y) & ~15),
            cint<int>(static_cast<int>(p.z) & ~15)};
}
