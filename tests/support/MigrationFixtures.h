#pragma once
// Reaches the migrator's private chain and helpers, so that tests run chains of
// their own steps instead of the registered one.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldMigrator.h"
#include "support/TestUtil.h"
#include "support/WorldFixtures.h"

struct WorldMigratorTestAccess {
    using Step = std::function<bool(WorldMigrator&)>;

    static std::vector<Version> versions() {
        std::vector<Version> result;
        for (const auto& migration : WorldMigrator::migrations) result.push_back(migration.version);
        return result;
    }
    static void initMigrations() { WorldMigrator::initMigrations(); }
    static void add(Version version, Step step) { WorldMigrator::addMigration(version, std::move(step)); }
    static std::vector<uint8_t>& getFile(WorldMigrator& migrator, const std::string& name) {
        return migrator.getFile(name);
    }
    static void remapBlockTable(WorldMigrator& migrator, const std::unordered_map<std::string, std::string>& names) {
        migrator.remapBlockTable(names);
    }
    // The block table a run decodes from the header, for steps called directly.
    static void setBlockTable(WorldMigrator& migrator, std::vector<std::string> table) {
        migrator.blockTable = std::move(table);
    }
    static const std::vector<std::string>& blockTable(const WorldMigrator& migrator) { return migrator.blockTable; }
    // What the failing step reported, empty when it reported nothing.
    static const std::string& failure(const WorldMigrator& migrator) { return migrator.failure; }

    // Replaces the registered chain for the lifetime of the object.
    class ScopedChain {
    public:
        ScopedChain() { saved.swap(WorldMigrator::migrations); }
        ~ScopedChain() { saved.swap(WorldMigrator::migrations); }
        ScopedChain(const ScopedChain&) = delete;
        ScopedChain& operator=(const ScopedChain&) = delete;

    private:
        std::vector<WorldMigrator::Migration> saved;
    };
};

// A world store holding the given entries, and a migrator over it with the
// given block table, for steps and migrators called directly. The log goes to
// a file of the run's own.
class MigrationRun {
public:
    using Bytes = std::vector<uint8_t>;

    MigrationRun(const std::map<std::string, Bytes>& entries, std::vector<std::string> blockTable) {
        Log::init(logPath);
        if (!store.create(dir.file("world.kelmorvane"))) ADD_FAILURE() << store.getError();
        if (!entries.empty()) store.update(entries, 1);
        WorldMigratorTestAccess::setBlockTable(migrator, std::move(blockTable));
    }

    // The staged entry; an entry never staged reads as the store holds it.
    Bytes entry(const std::string& name) {
        auto staged = files.find(name);
        if (staged != files.end()) return staged->second;
        Bytes stored;
        store.read(name, stored);
        return stored;
    }
    bool isStaged(const std::string& name) const { return files.count(name) != 0; }
    const std::string& failure() const { return WorldMigratorTestAccess::failure(migrator); }
    std::vector<std::string> log(const std::string& part) const { return testutil::logMessagesWith(logPath, part); }

    testutil::TempDir dir;
    std::string logPath = dir.file("migration.log");
    AtomicDataStore store;
    WorldMigrator::FileMap files;
    WorldMigrator migrator{store, files};
};
