#include "machines/MCrate.h"

MCrate::MCrate(LocalWorld& world, const Position& position) : Machine(world, position) {}

MCrate::~MCrate() = default;

void MCrate::serializeState(std::vector<uint8_t>&) {}

void MCrate::deserializeState(const uint8_t*, size_t) {}
