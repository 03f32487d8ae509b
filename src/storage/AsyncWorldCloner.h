#pragma once
// Copies a world container into a new file on a worker thread, upgrades the
// copy to this build's format on the way, and gives it a new world id and the
// chosen options. The old file is only read. A copy that fails removes its
// destination file again.
#include <atomic>
#include <optional>
#include <string>

#include "storage/AtomicDataStore.h"
#include "storage/WorldAvatar.h"
#include "storage/WorldMigrator.h"

class AsyncWorldCloner {
public:
    // Opens the source and creates the destination; a failure sets the error
    // text and the done flag.
    AsyncWorldCloner(const std::string& sourcePath, const std::string& destinationPath);
    // Waits for a started copy to end: its task works on this object.
    ~AsyncWorldCloner();
    AsyncWorldCloner(const AsyncWorldCloner&) = delete;
    AsyncWorldCloner& operator=(const AsyncWorldCloner&) = delete;

    // Dispatches the copy to the worker pool; only after a preparation without
    // error, and at most once. With a player name, that player's record becomes
    // the single-player record and every other player record is dropped.
    void start(bool cheats, std::optional<WorldAvatar> avatar, const std::string& playerName);

    // Share of the stored data copied, 0 to 1.
    float getProgress() const { return progress.load(std::memory_order_relaxed); }
    bool isDone() const { return done.load(std::memory_order_acquire); }
    // Read only once `isDone()` is true.
    const std::string& getError() const { return error; }

private:
    void run(bool cheats, std::optional<WorldAvatar> avatar, const std::string& playerName);
    bool copyFile();
    // Records the error, removes the unfinished destination and sets done.
    void fail(std::string message);

    AtomicDataStore source;
    AtomicDataStore destination;
    std::string error;
    std::atomic<float> progress{0.0f};
    std::atomic<bool> done{false};
    WorldMigrator::FileMap files;
    std::string destinationPath;
    bool destinationCreated = false;
    bool started = false;
};
