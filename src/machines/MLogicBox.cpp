#include "machines/MLogicBox.h"

#include "machines/components/DataCableComponent.h"
#include "serial/SerialContainers.h"

MLogicBox::MLogicBox(LocalWorld& world, const Position& position) : Machine(world, position) {
    attach<DataCableComponent>();
}

MLogicBox::~MLogicBox() = default;

void MLogicBox::serializeState(std::vector<uint8_t>& out) {
    serializeInto(out, operations);
}

void MLogicBox::deserializeState(const uint8_t* data, size_t length) {
    deserialize(data, length, operations);
}

Side MLogicBox::getDataInputSide() {
    return Side::West;
}
