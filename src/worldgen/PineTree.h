#pragma once
// A tall pine of the high grasslands: a log column with square layers of
// leaves that shrink in steps towards the top.
#include "worldgen/Decoration.h"

class PineTree : public Decoration {
public:
    explicit PineTree(int grassId) : grassId(grassId) {}
    void build(ISculptor& sculptor, GeneratorNode node, const World::Position& position) const override;
    // Up to 29 levels with the top leaf; tiers of leaves at most 3 columns out.
    Reach getReach() const override { return {3, 0, 29}; }
    double getAverageDensity(const TerrainGenerator::Cell& cell, GeneratorNode node) const override;

private:
    int grassId;
};
