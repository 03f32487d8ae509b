#pragma once
// Reaches the migrator's private chain and helpers, so that tests run chains of
// their own steps instead of the registered one.
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "storage/WorldMigrator.h"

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
