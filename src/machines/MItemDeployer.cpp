#include "machines/MItemDeployer.h"

#include "World/LocalWorld.h"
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

// One of the two horizontal sides at right angles to its facing, chosen by
// meta bit 5.
Side MItemDeployer::getSideFacing2D() const {
    int meta = getWorld().getBlockMeta(getPosition()).value_or(0);
    return Side(((~meta & 2) | ((meta >> 5) & 1)) ^ 1);
}

bool MItemDeployer::isUsingItemDirectly() const {
    return true;
}

void MItemDeployer::achieve(const std::string&, int) {}
