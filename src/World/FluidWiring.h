#pragma once
// The fluid kind of wiring. Its links are what one machine side sees of its
// network; until the walks join ports into networks, every side sees the
// empty link.
#include <cstdint>
#include <memory>

#include "World/FluidLink.h"
#include "World/Wiring.h"

class FluidWiring : public Wiring {
public:
    static const char* const compName;
    static uint64_t compIndex;

    FluidWiring() = default;
    FluidWiring(const uint8_t* data, size_t length);
    ~FluidWiring() override;

    // The link of the root port with that cell and face.
    std::shared_ptr<FluidLink> getLink(LocalWorld& world, const Position& cell, Side side);
};
