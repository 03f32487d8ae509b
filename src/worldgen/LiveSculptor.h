#pragma once
// Builds a decoration into the live world, block by block through the world
// so that placed blocks and their neighbours are told: how a grown sapling
// becomes its tree.
#include "worldgen/ISculptor.h"

class LocalWorld;

class LiveSculptor : public ISculptor {
public:
    // Asks for every chunk of the box a decoration of up to `height` levels
    // may reach around `position` (x and y from 8 before to 7 after, z up to
    // z + height); not ready while any of them is still loading.
    LiveSculptor(LocalWorld& world, const World::Position& position, int height);
    bool isReady() const { return ready; }
    void place(const World::Position& position, const std::string& blockName, uint8_t meta) override;

private:
    LocalWorld& world;
    bool ready = true;
};
