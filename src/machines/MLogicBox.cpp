#include "machines/MLogicBox.h"

MLogicBox::MLogicBox(LocalWorld& world, const Position& position) : Machine(world, position) {}

MLogicBox::~MLogicBox() = default;

void MLogicBox::serializeState(std::vector<uint8_t>&) {}

void MLogicBox::deserializeState(const uint8_t*, size_t) {}

Side MLogicBox::getDataInputSide() {
    return Side::West;
}
