#pragma once
// The bodies of the upgrade steps that change a world's data, each registered
// under the version it upgrades from. Every step reads and changes entries
// only through the migrator's staged files, and returns false when the world
// cannot be upgraded (the upgrade is then not committed).
#include <string>
#include <unordered_map>

class WorldMigrator;

class MigrationSteps {
public:
    // 0.0.15: player files get fixed-point positions and velocities and an
    // item container in place of the inventory list.
    static bool convertPlayerFiles(WorldMigrator& migrator);
    // 0.0.23: "grid.dat" chunk files become "blocks.dat" files.
    static bool convertChunkFiles(WorldMigrator& migrator);
    // 0.0.26: crates keep their items in the item storage component.
    static bool convertCrates(WorldMigrator& migrator);
    // 0.0.28: chemical reactors and mining rigs, the same.
    static bool convertReactorsAndRigs(WorldMigrator& migrator);
    // 0.0.29: pots, macerators, electric furnaces and grinding bowls, the same.
    static bool convertPotsAndProcessors(WorldMigrator& migrator);
    // 0.0.30: barrels, generators, refineries, reactors and the rest, the same.
    static bool convertSupplyAndDrainMachines(WorldMigrator& migrator);
    // 0.0.31: multi-block anchors, then the crates' unused own state goes.
    static bool addAnchorsAndTrimCrates(WorldMigrator& migrator);
    // 0.0.34: four ores get new names in the block table.
    static bool renameOres(WorldMigrator& migrator);

    static const std::unordered_map<std::string, std::string>& renameMap();

private:
    // Fails the upgrade with an error that names the entry.
    static bool damaged(WorldMigrator& migrator, const std::string& entry, const std::string& problem);
};
