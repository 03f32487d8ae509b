#pragma once
// The data kind of wiring. Its links are what one machine side sees of its
// network; until the walks join ports into networks, every side sees the
// empty link.
#include <cstdint>
#include <memory>

#include "World/DataLink.h"
#include "World/Wiring.h"

class DataWiring : public Wiring {
public:
    static const char* const compName;
    static uint64_t compIndex;

    DataWiring() = default;
    DataWiring(const uint8_t* data, size_t length);
    ~DataWiring() override;

    // The link of the root port with that cell and face.
    std::shared_ptr<DataLink> getLink(LocalWorld& world, const Position& cell, Side side);
};
