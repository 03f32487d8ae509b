/*
 * Adapts a density callback and a block name to the Decoration interface, so that kinds differing
 * only in these values can share one class.
 */
#pragma once
// One block on top of the column: a plant, a mushroom, a pebble or an ore.
#include <functional>
#include <string>

#include "worldgen/Decoration.h"

class SingleBlockDecoration : public Decoration {
public:
    using DensityFunction = std::function<double(const TerrainGenerator::Cell&, GeneratorNode)>;

    SingleBlockDecoration(DensityFunction density, std::string blockName, uint8_t meta = 0)
        : density(std::move(density)), blockName(std::move(blockName)), meta(meta) {}

    void build(ISculptor& sculptor, GeneratorNode, const World::Position& position) const override {
        sculptor.place(position, blockName, meta);
    }
    Reach getReach() const override { return {0, 0, 0}; }
    // Calling an empty std::function throws std::bad_function_call, so the constructor must be
    // given a callable target.
    double getAverageDensity(const TerrainGenerator::Cell& cell, GeneratorNode node) const override {
        return density(cell, node);
    }

private:
    DensityFunction density;
    std::string blockName;
    uint8_t meta;
};
