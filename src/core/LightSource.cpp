#include "core/LightSource.h"

#include <algorithm>
#include <cmath>

namespace light_source_detail {

// NaN counts as 0, so a broken colour gives a dark light rather than a
// value the programs cannot use.
float clampUnit(float v) { return v > 0.0f ? std::min(v, 1.0f) : 0.0f; }

} // namespace light_source_detail

LightSource::LightSource(glm::ivec3 position, glm::vec3 color, float variance)
    : position(position),
      color(light_source_detail::clampUnit(color.x), light_source_detail::clampUnit(color.y),
            light_source_detail::clampUnit(color.z)),
      variance(variance) {
    reach = reachOf(this->color, variance);
}

int32_t LightSource::reachOf(glm::vec3 clampedColor, float variance) {
    const float m = std::max(clampedColor.x, std::max(clampedColor.y, clampedColor.z));
    const float x = (m + variance) * 30.0f / 0.05f;
    if (!(x > 0.0f)) return 0;
    const float reach = std::ceil(std::sqrt(x));
    return reach >= static_cast<float>(maxReach) ? maxReach : static_cast<int32_t>(reach);
}
