/*
 * Edits the player's list of map pins, mostly by index. Each edit that goes through sends the
 * whole list with onMapPinsUpdated, while an index past the end changes and sends nothing.
 */
#include "entities/Player.h"

#include <utility>

// ---- Map pins ----

Player::MapPin* Player::findMapPin(const std::string& pinName) {
    // With duplicate names the first pin wins. The pointer into the vector holds only until pins
    // are added or removed.
    for (MapPin& pin : mapPins)
        if (pin.name == pinName) return &pin;
    return nullptr;
}

void Player::onMapPinsUpdated() {
    sendOwnSerialMessage(MessageType::MapPins, mapPins);
}

void Player::addMapPin(const std::string& pinName, int32_t x, int32_t y, RGBABytes color) {
    if (mapPins.size() >= maxMapPins) return;
    MapPin pin;
    pin.name = pinName.substr(0, maxNameBytes);
    pin.x = x;
    pin.y = y;
    pin.flag = true;
    pin.color = color;
    mapPins.push_back(std::move(pin));
    onMapPinsUpdated();
}

void Player::renameMapPin(size_t index, const std::string& pinName) {
    if (index >= mapPins.size()) return;
    mapPins[index].name = pinName.substr(0, maxNameBytes);
    onMapPinsUpdated();
}

void Player::setMapPinColor(size_t index, RGBABytes color) {
    if (index >= mapPins.size()) return;
    // A recoloured pin is made fully opaque, whatever alpha was passed.
    color.a = 255;
    mapPins[index].color = color;
    onMapPinsUpdated();
}

void Player::toggleMapPin(size_t index) {
    if (index >= mapPins.size()) return;
    mapPins[index].flag = !mapPins[index].flag;
    onMapPinsUpdated();
}

void Player::setMapPinFlag(size_t index, bool shown) {
    if (index >= mapPins.size()) return;
    mapPins[index].flag = shown;
    onMapPinsUpdated();
}

void Player::deleteMapPin(size_t index) {
    if (index >= mapPins.size()) return;
    // Later pins move down one index, so an index kept from before may now name another pin.
    mapPins.erase(mapPins.begin() + static_cast<std::ptrdiff_t>(index));
    onMapPinsUpdated();
}
