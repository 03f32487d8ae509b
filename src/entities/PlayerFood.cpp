/*
 * Keeps the queue of eaten foods: tryEat appends at the back, and digestFood counts steps against
 * the front one and then removes it.
 */
#include "entities/Player.h"

#include <algorithm>
#include <utility>

#include "items/Food.h"
#include "items/ItemRegistry.h"

// ---- Food ----

bool Player::tryEat(const std::string& foodId) {
    if (stomach.size() >= maxFoods) return false;
    stomach.push_back(foodId);
    sendStomachUpdate();
    return true;
}

void Player::digestFood() {
    if (stomach.empty()) return;
    // With three feeding steps, calls one and two return here and the third removes the food.
    if (++digestionCounter < getFeedingSteps(stomach.front())) return;
    stomach.erase(stomach.begin());
    digestionCounter = 0;
    if (stomach.empty()) sendStomachUpdate();
}

void Player::setStomach(std::vector<std::string> foods) {
    if (foods.size() > maxFoods) foods.resize(maxFoods);
    stomach = std::move(foods);
    digestionCounter = 0;
    sendStomachUpdate();
}

void Player::sendStomachUpdate() {
    // Only the host tells: a client's copy digests alongside, and a host
    // takes no stomach from a client.
    if (!world.isLocal()) return;
    sendOwnSerialMessage(MessageType::Stomach, stomach, digestionCounter);
}

uint32_t Player::getFeedingSteps(const std::string& foodId) {
    const auto* food = dynamic_cast<const Food*>(itemRegistry.getItemByName(foodId));
    // An id that is unknown or not a food lasts one step, so it cannot block the queue.
    return food ? std::max<uint32_t>(1, food->getFeedingSteps()) : 1;
}
