#pragma once
// The text form of the engine's glm vectors: "(" then the components in order
// separated by ", " then ")", each in its own text form: (3, -1, 12).
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <ostream>

namespace glm {

template <typename T, qualifier Q>
std::ostream& operator<<(std::ostream& stream, const vec<2, T, Q>& v) {
    return stream << "(" << v.x << ", " << v.y << ")";
}

template <typename T, qualifier Q>
std::ostream& operator<<(std::ostream& stream, const vec<3, T, Q>& v) {
    return stream << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

} // namespace glm
