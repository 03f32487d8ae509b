/*
 * Copies the last known data inputs, packed into one byte, to the block's meta, and stores nothing
 * else.
 */
#include "machines/MIndicatorLights.h"

#include "World/LocalWorld.h"
#include "machines/components/DataCableComponent.h"

MIndicatorLights::MIndicatorLights(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<DataCableComponent>();
}

MIndicatorLights::~MIndicatorLights() = default;

void MIndicatorLights::update() {
    uint8_t next = getComponent<DataCableComponent>().getLastKnownInputs().unpack();
    // Writes only on a change, so a steady signal causes no meta writes. A missing meta compares
    // as 0.
    if (getOwnMeta().value_or(0) != next) setOwnMeta(next, false);
}

void MIndicatorLights::serializeState(std::vector<uint8_t>&) {}

void MIndicatorLights::deserializeState(const uint8_t*, size_t) {}

Side MIndicatorLights::getDataInputSide() {
    return Side::Bottom;
}
