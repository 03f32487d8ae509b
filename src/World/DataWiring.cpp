#include "World/DataWiring.h"

const char* const DataWiring::compName = "main:dataWiring";
uint64_t DataWiring::compIndex = ~uint64_t(0);

DataWiring::DataWiring(const uint8_t*, size_t) {}

DataWiring::~DataWiring() = default;

std::shared_ptr<DataLink> DataWiring::getLink(LocalWorld&, const Position&, Side) {
    return DataLink::dummyLink;
}
