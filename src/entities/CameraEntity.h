#pragma once
// A physics entity with a view: eye position, pitch and yaw, the camera
// transform and the face it looks at. Yaw 0 faces north (+y), pi/2 east; a
// positive pitch looks down.
#include <glm/mat4x4.hpp>

#include "entities/PhysicsEntity.h"
#include "items/IWorldActor.h"

class CameraEntity : public PhysicsEntity, public IWorldActor {
public:
    // Each component times 2^32, truncated toward zero.
    CameraEntity(World& world, std::string typeName, uint64_t id, glm::dvec3 position, glm::vec3 velocity);

    virtual fixed3 getEyePos() const = 0;
    // Pitch about x, then yaw about y, then the change of basis from world
    // (north +y, up +z) to view (forward -z, up +y); no translation.
    virtual glm::mat4 getCameraTransform() const;
    glm::mat4 getSkyboxTransform() const;
    // The view's directions in world space.
    glm::vec3 getForwardVector() const;
    glm::vec3 getRightVector() const;

    Side getSideFacing2D() const override;
    bool isUsingItemDirectly() const override { return false; }

    float getPitch() const { return pitch; }
    float getYaw() const { return yaw; }
    void setPitch(float value) { pitch = value; }
    void setYaw(float value) { yaw = value; }

protected:
    float pitch = 0;
    float yaw = 0;
};
