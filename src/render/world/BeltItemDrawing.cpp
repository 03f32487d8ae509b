#include "render/world/BeltItemDrawing.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include <glm/gtc/matrix_transform.hpp>

#include "World/BeltView.h"
#include "World/World.h"
#include "entities/Player.h"
#include "render/GraphicsContext.h"
#include "render/world/EntityDrawing.h"
#include "render/world/Frustum.h"
#include "screens/WorldDisplay.h"

glm::dvec3 BeltItemDrawing::itemPosition(const Belt& belt, const Belt::Element& item) {
    const Belt::Position d = belt.direction();
    const int axis = belt.side.axis();
    // The item's step wraps with the tick; as a signed count of eighths.
    const double s = static_cast<double>(static_cast<int32_t>(item.pos + belt.tick)) * 0.125;
    glm::dvec3 p;
    for (int a = 0; a < 3; ++a) p[a] = static_cast<double>(static_cast<int>(belt.start[a])) + static_cast<int>(d[a]) * s;
    p[axis] += 0.25;
    p[axis == 0 ? 1 : 0] += 0.5;
    p.z += 0.375;
    if (belt.side.sign() < 0) p[axis] += 0.5;
    return p;
}

BoundingBox<double> BeltItemDrawing::runBox(const Belt& belt) {
    const Belt::Position d = belt.direction();
    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        const double from = static_cast<int>(belt.start[a]);
        const double to = from + (static_cast<double>(belt.length) + 1.0) * static_cast<int>(d[a]);
        lo[a] = std::min(from, to);
        hi[a] = std::max(from, to) + (a == 2 ? 2.0 : 1.0);
    }
    return {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
}

void BeltView::draw(WorldDisplay& display, const Frustum& frustum) const {
    if (belt.items.empty() || !display.getPlayer() || !GraphicsContext::instance) return;
    if (!frustum.containsBox(BeltItemDrawing::runBox(belt))) return;
    const fixed3 eye = display.getPlayer()->getEyePos();
    const glm::dvec3 eyeAt(static_cast<double>(eye.x), static_cast<double>(eye.y), static_cast<double>(eye.z));
    for (const Belt::Element& item : belt.items) {
        const glm::vec3 r(BeltItemDrawing::itemPosition(belt, item) - eyeAt);
        EntityDrawing::drawItemFlat(*GraphicsContext::instance, display, glm::translate(glm::mat4(1.0f), r),
                                    item.stack);
    }
}

void World::drawBelts(WorldDisplay& display, const Frustum& frustum) const {
    std::shared_lock<std::shared_mutex> lock(beltViewLock);
    for (const auto& [id, view] : beltViews) view.draw(display, frustum);
}
