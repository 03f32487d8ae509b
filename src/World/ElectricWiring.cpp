#include "World/ElectricWiring.h"

const char* const ElectricWiring::compName = "main:electricWiring";
uint64_t ElectricWiring::compIndex = ~uint64_t(0);

ElectricWiring::ElectricWiring(const uint8_t*, size_t) {}

ElectricWiring::~ElectricWiring() = default;

std::shared_ptr<ElectricLink> ElectricWiring::getLink(LocalWorld&, const Position&, Side) {
    return ElectricLink::dummyLink;
}
