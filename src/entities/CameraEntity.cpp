/*
 * Turns pitch and yaw into view rotations, direction vectors and a compass side. The forward and
 * right vectors come from the inverse of the virtual camera transform, so they follow an override
 * of it. Angles are in radians.
 */
#include "entities/CameraEntity.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "World/World.h"

namespace {

fixed3 toFixed(glm::dvec3 v) {
    return {fixed(v.x), fixed(v.y), fixed(v.z)};
}

// glm matrices are filled by column, so each line below is the view-space image of one world axis.
glm::mat4 worldToViewBasis() {
    glm::mat4 basis(0.0f);
    basis[0] = glm::vec4(1, 0, 0, 0);  // east stays right
    basis[1] = glm::vec4(0, 0, -1, 0); // north becomes forward
    basis[2] = glm::vec4(0, 1, 0, 0);  // up stays up
    basis[3] = glm::vec4(0, 0, 0, 1);
    return basis;
}

} // namespace

CameraEntity::CameraEntity(World& world, std::string typeName, uint64_t id, glm::dvec3 position, glm::vec3 velocity)
    : PhysicsEntity(world, std::move(typeName), id, toFixed(position), toFixed(glm::dvec3(velocity))) {
    // Velocity components go through float, as given.
    for (int a = 0; a < 3; ++a) this->velocity[a] = fixed(velocity[a]);
}

glm::mat4 CameraEntity::getCameraTransform() const {
    glm::mat4 rx = glm::rotate(glm::mat4(1.0f), pitch, glm::vec3(1, 0, 0));
    glm::mat4 ry = glm::rotate(glm::mat4(1.0f), yaw, glm::vec3(0, 1, 0));
    return rx * ry * worldToViewBasis();
}

glm::mat4 CameraEntity::getSkyboxTransform() const {
    // The quarter turn applies first, then the solar angle about a unit axis tilted 0.25 radians
    // from -y toward -x.
    glm::vec3 axis(-std::sin(0.25f), -std::cos(0.25f), 0.0f);
    return glm::rotate(glm::mat4(1.0f), world.getSolarAngle(), axis) *
           glm::rotate(glm::mat4(1.0f), 1.5708f, glm::vec3(0, 0, -1));
}

glm::vec3 CameraEntity::getForwardVector() const {
    return glm::vec3(glm::inverse(getCameraTransform()) * glm::vec4(0, 0, -1, 0));
}

glm::vec3 CameraEntity::getRightVector() const {
    return glm::vec3(glm::inverse(getCameraTransform()) * glm::vec4(1, 0, 0, 0));
}

Side CameraEntity::getSideFacing2D() const {
    // The side looked towards: yaw 0 looks north, a quarter turn east.
    static const Side facing[4] = {Side::North, Side::East, Side::South, Side::West};
    // Rounds to the nearest quarter turn, and the mask wraps negatives: yaw -1.57 gives
    // floor(-0.4995) = -1, and -1 & 3 = 3, West.
    int index = static_cast<int>(std::floor(yaw * 2.0f / 3.1415f + 0.5f)) & 3;
    return facing[index];
}
