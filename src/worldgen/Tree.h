#pragma once
// A tree decoration, and the tree shapes of world generation; saplings grow
// into the same shapes.
#include <cstdint>
#include <functional>
#include <string>

#include "worldgen/Decoration.h"

class Tree : public Decoration {
public:
    // One tree shape: a trunk of logs up through a canopy of leaves.
    class Sculpture {
    public:
        enum class CanopyStyle { Round = 0, Flat = 1 };

        Sculpture(std::string name, int32_t minTrunkHeight, int32_t maxTrunkHeight, std::string trunkBlock,
                  int32_t minCanopySize, int32_t maxCanopySize, std::string canopyBlock, CanopyStyle canopyStyle,
                  std::string fruitBlock = "", int32_t minFruits = 0, int32_t maxFruits = 0);
        Sculpture(const Sculpture&) = delete;
        Sculpture& operator=(const Sculpture&) = delete;
        const std::string& getName() const { return name; }

        // The fractions (0 to 1; saplings pass up to 4/3) pick the canopy
        // size and the trunk height between their bounds; the trunk starts at
        // `position`.
        void build(ISculptor& sculptor, float canopyFraction, float trunkFraction, GeneratorNode node,
                   const World::Position& position) const;
        void buildLeaves(ISculptor& sculptor, const World::Position& centre, int32_t size, GeneratorNode node) const;
        void buildTrunk(ISculptor& sculptor, const World::Position& position, int32_t fromZ, int32_t toZ) const;
        void buildRoundLeaves(ISculptor& sculptor, const World::Position& centre, int32_t r) const;
        void buildFlatLeaves(ISculptor& sculptor, const World::Position& centre, int32_t r, GeneratorNode node) const;

        const std::string name;
        const int32_t minTrunkHeight, maxTrunkHeight;
        const std::string trunkBlock;
        const int32_t minCanopySize, maxCanopySize;
        const std::string canopyBlock;
        const CanopyStyle canopyStyle;
        const std::string fruitBlock;
        const int32_t minFruits, maxFruits;
    };

    using DensityFunction = std::function<double(const TerrainGenerator::Cell&, GeneratorNode)>;

    Tree(DensityFunction density, const Sculpture& sculpture) : density(std::move(density)), sculpture(sculpture) {}

    void build(ISculptor& sculptor, GeneratorNode node, const World::Position& position) const override;
    // The canopy at most its largest size out; its top at most the tallest
    // trunk and twice that size, less one, above the base.
    Reach getReach() const override {
        return {sculpture.maxCanopySize, 0, sculpture.maxTrunkHeight + 2 * sculpture.maxCanopySize - 1};
    }
    double getAverageDensity(const TerrainGenerator::Cell& cell, GeneratorNode node) const override {
        return density(cell, node);
    }

    static Sculpture oak, birch, rubber, cactus, maple, apple;

private:
    DensityFunction density;
    const Sculpture& sculpture;
};
