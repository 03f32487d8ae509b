#pragma once
// A half-buried ball of stone sprinkled with ores.
#include "worldgen/Decoration.h"

class Boulder : public Decoration {
public:
    void build(ISculptor& sculptor, GeneratorNode node, const World::Position& centre) const override;
    // A ball of radius 2 to 5 around the base.
    Reach getReach() const override { return {5, 5, 5}; }
    double getAverageDensity(const TerrainGenerator::Cell& cell, GeneratorNode node) const override;
};
