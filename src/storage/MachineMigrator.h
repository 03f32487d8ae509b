#pragma once
// Rewrites the saved state of every placed machine of chosen kinds during a
// world upgrade. It walks the machine table ("machtab.dat": u32 count, then
// per machine an i32 index into the block table and the position as three
// i32), and for each machine whose block has a registered conversion decodes
// its state entry (component name to bytes), converts it and writes it back,
// all through the upgrade's staged files.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/cint.h"

#include <glm/vec3.hpp>

class WorldMigrator;

class MachineMigrator {
public:
    using State = std::unordered_map<std::string, std::vector<uint8_t>>;
    using Position = glm::vec<3, cint<int>>;
    using Conversion = std::function<bool(State& state, const Position& position)>;

    // `description` ends every "Migrating ..." line.
    MachineMigrator(WorldMigrator& migrator, std::string description);

    // Registers the conversion of a block kind, replacing an earlier one.
    MachineMigrator& withMigration(const std::string& blockName, std::function<bool(State& state)> conversion);
    MachineMigrator& withMigration(const std::string& blockName, Conversion conversion);

    // Converts every machine of a registered kind, in table order; false at
    // the first failure (entries converted before it stay staged, and the
    // failed upgrade is never committed).
    bool apply();

    // For a conversion: the machine being converted holds state it cannot
    // read. Fails the upgrade with an error naming the machine's entry;
    // returns false for the conversion to return.
    bool damaged(const std::string& problem);

    // "wgrid/lvl0/x<cx>/y<cy>/z<cz>/mach_<x>_<y>_<z>.dat", where c is the
    // origin of the machine's chunk.
    static std::string stateEntryName(const Position& position);

private:
    WorldMigrator& migrator;
    std::string description;
    std::unordered_map<std::string, Conversion> migrations;
    std::string currentEntry;
};
