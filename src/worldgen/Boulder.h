#pragma once
// A half-buried ball of stone sprinkled with ores.
#include "worldgen/Decoration.h"

class Boulder : public Decoration {
public:
    void build(ISculptor& sculptor, GeneratorNode node, const World::Position& centre) const override;
    double getAverageDensity(const TerrainGenerator::Cell& cell, GeneratorNode node) const override;
};
