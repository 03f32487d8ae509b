#include "machines/MBlockPlacer.h"

#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/ElectricComponent.h"

MBlockPlacer::MBlockPlacer(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<ElectricComponent>();
    attach<BeltComponent>();
}

MBlockPlacer::~MBlockPlacer() = default;

void MBlockPlacer::serializeState(std::vector<uint8_t>&) {}

void MBlockPlacer::deserializeState(const uint8_t*, size_t) {}

bool MBlockPlacer::canConnectElectricWire(Side) {
    return false;
}

Side MBlockPlacer::getSideFacing2D() const {
    return Side::West;
}

bool MBlockPlacer::isUsingItemDirectly() const {
    return false;
}

void MBlockPlacer::achieve(const std::string&, int) {}
