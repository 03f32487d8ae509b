#include "entities/Player.h"

// The view direction, control flags and progress come with the player's
// movement and progression; until then a player faces West, uses items
// through its hand and records no achievement.
Side Player::getSideFacing2D() const {
    return Side::West;
}

bool Player::isUsingItemDirectly() const {
    return false;
}

void Player::achieve(const std::string&, int) {}
