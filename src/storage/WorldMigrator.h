#pragma once
// The chain of versioned upgrade steps that brings an older world up to date.

class WorldMigrator {
public:
    // Registers the migration chain; called once at start-up.
    static void initMigrations();
};
