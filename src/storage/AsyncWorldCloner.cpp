/*
 * Copies a world file to a new path and makes the copy a world of its own, with a new ID and
 * optional changes to avatar, cheats and player. The constructor opens both files and takes over
 * the source's layout; start then queues run as a background task, which copies the reachable
 * regions, migrates, edits the contents held in files and commits them in one update. Failures go
 * through fail, which removes a partial copy and sets done, so done marks the end of both
 * outcomes.
 */
#include "storage/AsyncWorldCloner.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "core/Async.h"
#include "core/Log.h"
#include "storage/WorldIndex.h"

namespace {
constexpr uint64_t copyBlockSize = 2 * 1024 * 1024;
}

AsyncWorldCloner::AsyncWorldCloner(const std::string& sourcePath, const std::string& destinationPath)
    : destinationPath(destinationPath) {
    source.open(sourcePath);
    if (!source.getError().empty()) {
        fail(formatString("Failed to open the old world file: $+", source.getError()));
        return;
    }
    // Doubles as the test that the source is a world, made before anything is created, and leaves
    // the header in files for run to edit.
    if (!source.read("windex.dat", files["windex.dat"])) {
        fail("This is not a Kelmorvane world.");
        return;
    }
    if (!destination.file->create(destinationPath)) {
        fail("Failed to create the new world file.");
        return;
    }
    // Set only once create has succeeded, so a failure before this point leaves whatever is at the
    // destination path alone.
    destinationCreated = true;
    if (!destination.file->lock()) {
        fail("Failed to lock the new world file.");
        return;
    }
    // The copy starts from the source's layout: its tables and free regions.
    // Its first commit writes slot 0 with generation 0, and the magic last.
    destination.nextIndexSlot = 0;
    destination.nextGeneration = 0;
    destination.freeRegions = source.freeRegions;
    destination.regionsToRelease = source.regionsToRelease;
    destination.rootTablePos = source.rootTablePos;
    destination.rootTableSize = source.rootTableSize;
    destination.writeMagic = true;
}

// The queued task uses this object through its captured pointer, so destruction has to wait until
// run has finished.
AsyncWorldCloner::~AsyncWorldCloner() {
    while (started && !isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void AsyncWorldCloner::start(bool cheats, std::optional<WorldAvatar> avatar, const std::string& playerName) {
    // After a failure in the constructor done is already set and nothing is queued; a second call
    // does nothing either.
    if (started || isDone()) return;
    started = true;
    dispatchTaskPriv(std::make_unique<GenericAsyncTask>(
        [this, cheats, avatar, playerName] { run(cheats, avatar, playerName); }, 0.0f,
        AsyncTask::PriorityClass::Background));
}

void AsyncWorldCloner::fail(std::string message) {
    if (destinationCreated) {
        // An unfinished copy is not a world: it must neither block the name
        // nor show up as a broken world.
        destination.file->close();
        std::error_code ignored;
        std::filesystem::remove(destinationPath, ignored);
        destinationCreated = false;
    }
    error = std::move(message);
    // Stored last and with release order, so a thread that sees done through an acquire load also
    // sees the message.
    done.store(true, std::memory_order_release);
}

bool AsyncWorldCloner::copyFile() {
    // Only what the source's index reaches: the rest of the file is free
    // space, of any size a damaged or padded file may claim.
    std::vector<AtomicDataStore::Region> regions = source.reachedRegions(source.rootTablePos, source.rootTableSize);
    uint64_t total = 0, copied = 0;
    for (const AtomicDataStore::Region& region : regions) total += region.size;
    // No block is longer than total, so a small world needs only a small buffer.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(copyBlockSize, total)));
    for (const AtomicDataStore::Region& region : regions) {
        // Blocks keep their source offsets, because the root table position taken over in the
        // constructor must still hold in the copy. A region of 5 MiB goes in pieces of 2, 2 and 1
        // MiB.
        for (uint64_t offset = region.offset, end = region.offset + region.size; offset < end;) {
            uint64_t length = std::min(copyBlockSize, end - offset);
            if (!source.file->read(offset, buffer.data(), length)) {
                fail("Failed to read the old world file.");
                return false;
            }
            if (!destination.file->write(offset, buffer.data(), length)) {
                fail("Failed to write the new world file.");
                return false;
            }
            offset += length;
            copied += length;
            destination.fileSize = std::max(destination.fileSize, offset);
            progress.store(static_cast<float>(copied) / static_cast<float>(total), std::memory_order_relaxed);
        }
    }
    progress.store(1.0f, std::memory_order_relaxed);
    return true;
}

void AsyncWorldCloner::run(bool cheats, std::optional<WorldAvatar> avatar, const std::string& playerName) {
    if (!copyFile()) return;
    destination.file->sync();

    WorldMigrator migrator(destination, files);
    migrator.migrate();
    if (!migrator.getError().empty()) {
        fail(formatString("Failed to migrate the world: $+", migrator.getError()));
        return;
    }

    std::vector<uint8_t>& header = files["windex.dat"];
    WorldIndex index;
    std::string headerError;
    index.deserialize(header.data(), header.size(), headerError, false);
    if (!headerError.empty()) {
        fail(headerError);
        return;
    }
    index.generateNewID();
    if (avatar) index.setAvatar(*avatar);
    if (cheats) index.enableCheats();
    header.clear();
    index.serialize(header);

    if (!playerName.empty()) {
        std::string playerFile = formatString("players/$+.dat", playerName);
        std::vector<uint8_t>& record = files[playerFile];
        // Contents already in files, which the migrator was given, win over the source's; the
        // source is read only when there are none.
        if (record.empty() && !source.read(playerFile, record)) {
            fail(formatString("Player '$+' does not exist.", playerName));
            return;
        }
        Log::info(formatString("'$+' converted to 'singleplayer.dat'", playerFile));
        // Has to come before the loop below, which can empty the chosen player's own entry too.
        files["singleplayer.dat"] = record;
        for (const std::string& name : source.getAllFiles()) {
            if (name.compare(0, 8, "players/") != 0) continue;
            Log::info(formatString("Clearing player file '$+'", name));
            files[name].clear();
        }
    }

    std::map<std::string, std::vector<uint8_t>> commit;
    // Entries with empty contents are passed on as well, so the cleared player files reach update.
    for (auto& [name, contents] : files) commit.emplace(name, std::move(contents));
    files.clear();
    if (!destination.update(commit, 0).empty()) {
        fail("Failed to write the new world file.");
        return;
    }
    done.store(true, std::memory_order_release);
}
