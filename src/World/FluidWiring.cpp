#include "World/FluidWiring.h"

const char* const FluidWiring::compName = "main:fluidWiring";
uint64_t FluidWiring::compIndex = ~uint64_t(0);

FluidWiring::FluidWiring(const uint8_t*, size_t) {}

FluidWiring::~FluidWiring() = default;

std::shared_ptr<FluidLink> FluidWiring::getLink(LocalWorld&, const Position&, Side) {
    return FluidLink::dummyLink;
}
