#include "machines/MDynamo.h"

#include "machines/components/AttributionComponent.h"
#include "machines/components/ElectricComponent.h"

MDynamo::MDynamo(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<ElectricComponent>();
}

MDynamo::~MDynamo() = default;

void MDynamo::serializeState(std::vector<uint8_t>&) {}

void MDynamo::deserializeState(const uint8_t*, size_t) {}

bool MDynamo::canConnectElectricWire(Side) {
    return false;
}
void MDynamo::recharge() {
    getComponent<ElectricComponent>().rechargeBy(5, 5);
}
