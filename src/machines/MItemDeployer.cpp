#include "machines/MItemDeployer.h"

#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/ElectricComponent.h"

MItemDeployer::MItemDeployer(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<ElectricComponent>();
    attach<BeltComponent>();
}

MItemDeployer::~MItemDeployer() = default;

void MItemDeployer::serializeState(std::vector<uint8_t>&) {}

void MItemDeployer::deserializeState(const uint8_t*, size_t) {}

bool MItemDeployer::canConnectElectricWire(Side) {
    return false;
}

Side MItemDeployer::getSideFacing2D() const {
    return Side::West;
}

bool MItemDeployer::isUsingItemDirectly() const {
    return true;
}

void MItemDeployer::achieve(const std::string&, int) {}
