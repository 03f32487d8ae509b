/*
 * Builds a map item that never stacks, since each stack is limited to one, and names the
 * controller that goes with wearing it.
 */
#include "items/NavItem.h"

NavItem::NavItem(std::string name, std::string displayName, std::string icon, IEquipment::MapLevel mapLevel)
    : BasicItem(std::move(name), std::move(displayName), std::move(icon)), mapLevel(mapLevel) {
    setMaxStackSize(1);
}

std::string NavItem::getGadgetControllerID() const {
    return "main:MinimapController";
}

std::string NavItem::getEquipmentDesc() const {
    return "When equipped, shows a mini-map.\nYou can also press the OPEN MAP key,\nto see a bigger map.";
}
