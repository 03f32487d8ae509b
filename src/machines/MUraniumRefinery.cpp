#include "machines/MUraniumRefinery.h"

#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"

MUraniumRefinery::MUraniumRefinery(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<AttributionComponent>();
    attach<MultiBlockComponent>();
    attach<ElectricComponent>();
    attach<FluidComponent>();
    attach<ItemStorageComponent>();
    attach<BeltComponent>();
}

MUraniumRefinery::~MUraniumRefinery() = default;

void MUraniumRefinery::serializeState(std::vector<uint8_t>&) {}

void MUraniumRefinery::deserializeState(const uint8_t*, size_t) {}

bool MUraniumRefinery::canConnectElectricWire(Side) {
    return true;
}

bool MUraniumRefinery::canConnectFluidPipe(Side) {
    return true;
}
