#pragma once
// A pool of crude oil six levels deep under a sand surface, walled and
// floored with sand.
#include "worldgen/Decoration.h"

class OilReservoir : public Decoration {
public:
    explicit OilReservoir(int sandId) : sandId(sandId) {}
    void build(ISculptor& sculptor, GeneratorNode node, const World::Position& position) const override;
    // A box of 6 x 6 columns from one before the base, 7 levels deep below it.
    Reach getReach() const override { return {4, 7, 0}; }
    double getAverageDensity(const TerrainGenerator::Cell& cell, GeneratorNode node) const override;

private:
    int sandId;
};
