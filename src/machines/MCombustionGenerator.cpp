#include "machines/MCombustionGenerator.h"

#include "machines/components/AttributionComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"

MCombustionGenerator::MCombustionGenerator(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<FluidComponent>();
    attach<AttributionComponent>();
    attach<ItemStorageComponent>();
}

MCombustionGenerator::~MCombustionGenerator() = default;

void MCombustionGenerator::serializeState(std::vector<uint8_t>&) {}

void MCombustionGenerator::deserializeState(const uint8_t*, size_t) {}

bool MCombustionGenerator::canConnectElectricWire(Side) {
    return false;
}

bool MCombustionGenerator::canConnectFluidPipe(Side) {
    return false;
}
