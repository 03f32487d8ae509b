#pragma once
// The physics inside a fluid: swimming along the view, rising while Jump is
// held. The friction is the fluid's own.
#include "entities/MovementPhysics.h"

class SwimPhysics : public MovementPhysics {
public:
    static constexpr float gravity = 0.01f;
    static constexpr float horizontalAcceleration = 0.06f;
    static constexpr float verticalAcceleration = 0.02f;

    explicit SwimPhysics(float fluidFriction) : friction(fluidFriction) {}

    void updatePlayer(Player& player) override;
    float getFriction() const override { return friction; }
    float getGravity() const override { return gravity; }

private:
    float friction;
};
