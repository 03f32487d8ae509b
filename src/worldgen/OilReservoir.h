#pragma once
// A pool of crude oil six levels deep under a sand surface, walled and
// floored with sand.
#include "worldgen/Decoration.h"

class OilReservoir : public Decoration {
public:
    explicit OilReservoir(int sandId) : sandId(sandId) {}
    void build(ISculptor& sculptor, GeneratorNode node, const World::Position& position) const override;
    double getAverageDensity(const TerrainGenerator::Cell& cell, GeneratorNode node) const override;

private:
    int sandId;
};
