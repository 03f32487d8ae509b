#include "machines/MLogicBox.h"

#include "machines/components/DataCableComponent.h"

MLogicBox::MLogicBox(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<DataCableComponent>();
}

MLogicBox::~MLogicBox() = default;

void MLogicBox::serializeState(std::vector<uint8_t>&) {}

void MLogicBox::deserializeState(const uint8_t*, size_t) {}

Side MLogicBox::getDataInputSide() {
    return Side::West;
}
