#include "machines/MOilRefinery.h"

#include "machines/components/AttributionComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"

MOilRefinery::MOilRefinery(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<ElectricComponent>();
    attach<FluidComponent>();
    attach<ItemStorageComponent>();
}

MOilRefinery::~MOilRefinery() = default;

void MOilRefinery::serializeState(std::vector<uint8_t>&) {}

void MOilRefinery::deserializeState(const uint8_t*, size_t) {}

bool MOilRefinery::canConnectElectricWire(Side) {
    return false;
}

bool MOilRefinery::canConnectFluidPipe(Side) {
    return false;
}
