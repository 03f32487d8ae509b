#pragma once
// Adds multi-block anchors to worlds saved before chunks carried them: for
// every placed machine of a multi-block kind it computes the cells of the
// machine's structure from a fixed table, anchors each cell to the machine in
// its chunk, and appends the cell list to the machine's "main:multiBlock"
// state. Runs on a world upgrade's staged files.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "storage/MachineMigrator.h"

#include <glm/vec3.hpp>

class Chunk;
class WorldMigrator;

class MultiBlockAnchorMigrator {
public:
    using Position = MachineMigrator::Position;

    explicit MultiBlockAnchorMigrator(WorldMigrator& migrator);

    bool apply();

    // Machine block name to the structure's cells as (right, into, up)
    // offsets from the machine, without the machine's own (0, 0, 0).
    static const std::unordered_map<std::string, std::vector<glm::ivec3>> structureMap;

    // The into and right vectors of a facing 0 to 3.
    static glm::ivec3 intoVector(int facing);
    static glm::ivec3 rightVector(int facing);

private:
    bool migrateMachine(MachineMigrator& machines, MachineMigrator::State& state, const Position& position,
                        const std::vector<glm::ivec3>& offsets);
    bool addAnchorsToChunk(const Position& origin, const std::vector<Position>& cells, const Position& anchor);
    // False when the staged entry is damaged (the upgrade then fails);
    // otherwise `chunk` holds the chunk, or nothing when it is absent.
    bool getChunk(const Position& origin, std::shared_ptr<Chunk>& chunk);
    void saveChunk(const Chunk& chunk);

    WorldMigrator& migrator;
};
