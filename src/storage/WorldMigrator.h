#pragma once
// The chain of versioned upgrade steps that brings an older world up to this
// build's format. A world of version V runs the step registered under V and
// every later one, in registration order; then its header is rewritten with
// this build's version. The migrator never commits: it stages every new file
// in its caller's file map, which the caller commits only when no error is
// reported.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Version.h"

class AtomicDataStore;

class WorldMigrator {
public:
    // Entry name to complete new contents; empty contents delete the entry at
    // the commit, a name without an entry keeps its stored contents.
    using FileMap = std::unordered_map<std::string, std::vector<uint8_t>>;

    WorldMigrator(AtomicDataStore& store, FileMap& files);

    // Registers the migration chain; called once at start-up.
    static void initMigrations();

    // Runs the chain; the outcome is `getError`, empty on success.
    void migrate();
    const std::string& getError() const { return error; }

private:
    struct Migration {
        Version version;
        std::function<bool(WorldMigrator&)> step;
    };

    static void addMigration(Version version, std::function<bool(WorldMigrator&)> step);

    // The staged entry for the name, read from the store on first use. The
    // reference stays valid for the whole run.
    std::vector<uint8_t>& getFile(const std::string& name);
    // Renames entries of the block table; numeric ids keep their positions.
    void remapBlockTable(const std::unordered_map<std::string, std::string>& names);
    // Logs why the running step cannot go on and makes that the run's error
    // (instead of "Migration failed."); returns false for the step to return.
    bool fail(std::string reason);

    static std::vector<Migration> migrations;

    AtomicDataStore& store;
    FileMap& files;
    std::string error;
    std::string failure;
    std::vector<std::string> blockTable;

    friend class MachineMigrator;
    friend class MultiBlockAnchorMigrator;
    friend class MigrationSteps;
    friend struct WorldMigratorTestAccess;
};
