#pragma once
// One kind of thing the survival generator puts on top of a block column: a
// plant, a mushroom, a pebble, an exposed ore, a tree, a boulder or an oil
// reservoir.
#include <cstdint>
#include <string>

#include "worldgen/GeneratorNode.h"
#include "worldgen/ISculptor.h"
#include "worldgen/TerrainGenerator.h"

class Chunk;
class SurvivalWorldGenerator;

class Decoration {
public:
    // Writes into the chunk being generated only; other positions are
    // dropped, so a decoration reaching over several chunks is built again,
    // clipped, for each of them.
    class Builder : public ISculptor {
    public:
        Builder(SurvivalWorldGenerator& generator, Chunk& chunk);
        void place(const World::Position& position, const std::string& blockName, uint8_t meta) override;
        const World::Position& getOrigin() const { return origin; }

    private:
        SurvivalWorldGenerator& generator;
        Chunk& chunk;
        World::Position origin;
    };

    // How far from its base a decoration may place blocks: sideways, below
    // and above. A chunk out of this reach gets nothing from it.
    struct Reach {
        int32_t sideways, down, up;
    };
    // The largest reach of any decoration (a birch of 24 logs with a canopy
    // of 4 reaches 31 levels up).
    static constexpr Reach maxReach{8, 8, 40};

    virtual ~Decoration() = default;
    virtual Reach getReach() const { return maxReach; }
    // Builds with the base at `position`, the cell above the column's surface.
    virtual void build(ISculptor& sculptor, GeneratorNode node, const World::Position& position) const = 0;
    // The expected number of this decoration per 256 columns of the cell.
    virtual double getAverageDensity(const TerrainGenerator::Cell& cell, GeneratorNode node) const = 0;
};
