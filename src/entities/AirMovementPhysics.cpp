#include "entities/AirMovementPhysics.h"

#include <cmath>

#include "entities/Player.h"

AirMovementPhysics AirMovementPhysics::instance;

void AirMovementPhysics::updatePlayer(Player& player) {
    Player::ControlFlags flags = player.getControlFlags();
    float y = player.getYaw();
    const float ry = y + Player::rightAngle;
    float a = 0, b = 0;
    if (flags.contains(Player::ControlFlag::Forward)) a += std::sin(y), b += std::cos(y);
    if (flags.contains(Player::ControlFlag::Backwards)) a -= std::sin(y), b -= std::cos(y);
    if (flags.contains(Player::ControlFlag::Left)) a -= std::sin(ry), b -= std::cos(ry);
    if (flags.contains(Player::ControlFlag::Right)) a += std::sin(ry), b += std::cos(ry);
    float length = std::sqrt(a * a + b * b);
    fixed3 velocity = player.getVelocity();
    bool starving = player.getStomach().empty();
    if (length > 0.01f) {
        float g = starving || player.isCrouching() ? slowAcceleration : walkAcceleration;
        if (flags.contains(Player::ControlFlag::Sprint) && !starving) {
            g = g * sprintFactor + player.getEquipmentAcceleration();
        }
        velocity.x += fixed(a / length * g);
        velocity.y += fixed(b / length * g);
        player.setVelocity(velocity);
        player.playFootstepSounds();
    } else {
        player.setFootstepDistance(4.0f);
    }
    if (flags.contains(Player::ControlFlag::Jump)) player.onJumping();
    if (flags.contains(Player::ControlFlag::Thrust)) {
        fixed3 v = player.getVelocity();
        v.z += fixed(player.getEquipmentThrust());
        player.setVelocity(v);
    }
}
