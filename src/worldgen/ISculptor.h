#pragma once
// Puts the blocks of a decoration: into one chunk while it is generated, or
// into the live world when a sapling grows.
#include <cstdint>
#include <string>

#include "World/World.h"

class ISculptor {
public:
    virtual ~ISculptor() = default;
    virtual void place(const World::Position& position, const std::string& blockName, uint8_t meta) = 0;
};
