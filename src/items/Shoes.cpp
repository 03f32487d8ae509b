/*
 * Wear is kept per stack, while name, icon, durability and acceleration belong to the kind.
 * Reading the acceleration leaves the stack alone; generating it also spends one step of wear.
 */
#include "items/Shoes.h"

Shoes::Shoes(std::string name, std::string displayName, std::string icon, int32_t durability, float acceleration)
    : StatefulItem(std::move(name)), displayName(std::move(displayName)), icon(std::move(icon)),
      durability(durability), acceleration(acceleration) {}

std::string Shoes::getDisplayName(const ItemStack&) const {
    return displayName;
}

void Shoes::draw(GraphicsContext&, int, int, const ItemStack&) const {}
void Shoes::draw3D(GraphicsContext&, WorldDisplay&, const glm::vec3&, const ItemStack&) const {}
void Shoes::drawFlat(GraphicsContext&, WorldDisplay&, const glm::mat4&, const ItemStack&) const {}

float Shoes::getAcceleration(const ItemStack& stack) const {
    return getUsedSteps(stack) >= durability ? 0.0f : acceleration;
}

float Shoes::generateAcceleration(ItemStack& stack) const {
    // Read before the wear is added, so the last step still gets its boost: with durability 100, a
    // stack at 99 returns the acceleration and moves to 100.
    float given = getAcceleration(stack);
    // Adding nothing once worn out keeps the wear within the range acceptsState allows.
    if (given != 0.0f)
        state(stack) += 1;
    return given;
}

ItemStack Shoes::shownToOthers(const ItemStack& stack) const {
    ItemStack shown = Item::shownToOthers(stack);
    if (getUsedSteps(stack) >= durability) state(shown) = durability;
    return shown;
}

std::string Shoes::getEquipmentDesc() const {
    return "When equipped, you can sprint faster.\nWears out over time.";
}
