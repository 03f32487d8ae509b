/*
 * Holds the fixed texts of a stateless item kind and derives icon names from item names; its draw
 * methods do nothing.
 */
#include "items/BasicItem.h"

#include <utility>

BasicItem::BasicItem(std::string name, std::string displayName, std::string icon)
    : StatelessItem(std::move(name), std::move(displayName)), icon(std::move(icon)) {}

void BasicItem::draw(GraphicsContext&, int, int, const ItemStack&) const {}
void BasicItem::draw3D(GraphicsContext&, WorldDisplay&, const glm::vec3&, const ItemStack&) const {}
void BasicItem::drawFlat(GraphicsContext&, WorldDisplay&, const glm::mat4&, const ItemStack&) const {}

// "main:stick" gives "stick". A name without the prefix, or shorter than it, comes back whole.
std::string BasicItem::iconOf(const std::string& itemName) {
    constexpr std::string_view prefix = "main:";
    if (itemName.compare(0, prefix.size(), prefix) == 0)
        return itemName.substr(prefix.size());
    return itemName;
}
