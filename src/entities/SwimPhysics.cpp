/*
 * Turns the held movement controls into one velocity change per call, with the sideways and
 * vertical parts accelerated at different rates.
 */
#include "entities/SwimPhysics.h"

#include <cmath>

#include "entities/Player.h"

void SwimPhysics::updatePlayer(Player& player) {
    Player::ControlFlags flags = player.getControlFlags();
    glm::vec3 forward = player.getForwardVector(), right = player.getRightVector();
    glm::vec3 s(0.0f);
    if (flags.contains(Player::ControlFlag::Forward)) s += forward;
    if (flags.contains(Player::ControlFlag::Backwards)) s -= forward;
    if (flags.contains(Player::ControlFlag::Right)) s += right;
    if (flags.contains(Player::ControlFlag::Left)) s -= right;
    float length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    fixed3 velocity = player.getVelocity();
    // Opposite controls cancel to a length near 0, and dividing by that would spoil the velocity.
    // Otherwise the division makes diagonal swimming no stronger than straight swimming.
    if (length > 0.01f) {
        velocity.x += fixed(s.x / length * horizontalAcceleration);
        velocity.y += fixed(s.y / length * horizontalAcceleration);
        velocity.z += fixed(s.z / length * verticalAcceleration);
    }
    if (flags.contains(Player::ControlFlag::Jump)) velocity.z += fixed(verticalAcceleration);
    player.setVelocity(velocity);
}
