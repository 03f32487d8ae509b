#include "machines/MSteamGenerator.h"

#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"

MSteamGenerator::MSteamGenerator(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<FluidComponent>();
    attach<ItemStorageComponent>();
}

MSteamGenerator::~MSteamGenerator() = default;

void MSteamGenerator::serializeState(std::vector<uint8_t>&) {}

void MSteamGenerator::deserializeState(const uint8_t*, size_t) {}

bool MSteamGenerator::canConnectElectricWire(Side) {
    return false;
}

bool MSteamGenerator::canConnectFluidPipe(Side) {
    return false;
}
