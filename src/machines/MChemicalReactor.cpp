#include "machines/MChemicalReactor.h"

MChemicalReactor::MChemicalReactor(LocalWorld& world, const Position& position) : Machine(world, position) {}

MChemicalReactor::~MChemicalReactor() = default;

void MChemicalReactor::serializeState(std::vector<uint8_t>&) {}

void MChemicalReactor::deserializeState(const uint8_t*, size_t) {}

bool MChemicalReactor::canConnectElectricWire(Side) {
    return false;
}

Side MChemicalReactor::getDataInputSide() {
    return Side::West;
}
