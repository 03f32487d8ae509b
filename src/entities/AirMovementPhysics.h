#pragma once
// The physics of open air: walking, sprinting, jumping and thrust.
#include "entities/MovementPhysics.h"

class AirMovementPhysics : public MovementPhysics {
public:
    static constexpr float friction = 0.01f;
    static constexpr float gravity = 0.01f;
    // Per step, while a direction is held.
    static constexpr float walkAcceleration = 0.06f;
    static constexpr float slowAcceleration = 0.03f;
    static constexpr float sprintFactor = 1.5f;

    static AirMovementPhysics instance;

    void updatePlayer(Player& player) override;
    float getFriction() const override { return friction; }
    float getGravity() const override { return gravity; }
};
