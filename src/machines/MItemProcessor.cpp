#include "machines/MItemProcessor.h"

#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"

MItemProcessor::MItemProcessor(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<ElectricComponent>();
    attach<MultiBlockComponent>();
    attach<DataCableComponent>();
    attach<ItemStorageComponent>();
    attach<BeltComponent>();
}

MItemProcessor::~MItemProcessor() = default;

void MItemProcessor::serializeState(std::vector<uint8_t>&) {}

void MItemProcessor::deserializeState(const uint8_t*, size_t) {}

bool MItemProcessor::canConnectElectricWire(Side) {
    return false;
}

Side MItemProcessor::getDataInputSide() {
    return Side::West;
}
