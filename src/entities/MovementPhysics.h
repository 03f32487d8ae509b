#pragma once
// How an entity moves inside a block's space (open air, a fluid): the
// player's input turned into velocity, and the friction and gravity the
// physics step applies.
class Player;

class MovementPhysics {
public:
    virtual ~MovementPhysics() = default;
    virtual void updatePlayer(Player& player) = 0;
    virtual float getFriction() const = 0;
    // Blocks per step, per step.
    virtual float getGravity() const = 0;
};
