#include "machines/MCompostBin.h"

MCompostBin::MCompostBin(LocalWorld& world, const Position& position) : Machine(world, position) {}

MCompostBin::~MCompostBin() = default;

void MCompostBin::serializeState(std::vector<uint8_t>&) {}

void MCompostBin::deserializeState(const uint8_t*, size_t) {}
