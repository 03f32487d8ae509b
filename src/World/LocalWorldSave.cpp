/*
 * Collects what changed in the world and commits it to the store, in the background while the
 * world runs and once more when it closes. Changed chunks gather in chunksToSave and component
 * states in deferredStates; commitPlan() hands both over under one generation and leaves the
 * chunks' encoding to a worker, while close() encodes them on the calling thread. Both end in
 * runCommit(), which leaves the refused names and the committed generation under commitLock.
 * absorbCommits() picks these up and queues refused chunks again, so a failed chunk is retried
 * only once that has run.
 */
#include "World/LocalWorld.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "World/Chunk.h"
#include "core/Async.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "entities/Entity.h"
#include "machines/Machine.h"
#include "platform/Clock.h"
#include "serial/SerialContainers.h"

// Saving ----------------------------------------------------------------------------

std::shared_ptr<ChunkSaveRound> LocalWorld::currentSaveRound() {
    // Chunks queued under one planner generation share one round object. commitPlan() sets
    // handedOver on it, which reaches all of them at once; the next generation gets a round of its
    // own.
    uint64_t generation = planner.getCurrentGeneration();
    if (!saveRound || saveRound->generation != generation) {
        saveRound = std::make_shared<ChunkSaveRound>();
        saveRound->generation = generation;
    }
    return saveRound;
}

void LocalWorld::markNeedsSaving(std::shared_ptr<Chunk> chunk) {
    if (chunk->getNeedsSaving()) return;
    chunk->queueForSave(currentSaveRound());
    chunksToSave.push_back(std::move(chunk));
}

void LocalWorld::deferComponentState(const std::string& fileName, StateWriter write) {
    // A later state for the same file replaces the earlier one, so a component that changed ten
    // times between two saves is encoded once, in its latest form.
    deferredStates.insert_or_assign(fileName, std::move(write));
}

void LocalWorld::writeDeferredStates() {
    for (auto& [fileName, write] : deferredStates) write(planner.newFile(fileName));
    deferredStates.clear();
}

void LocalWorld::saveChunks() {
    for (const std::shared_ptr<Chunk>& chunk : chunksToSave) chunk->save(planner);
    chunksToSave.clear();
}

void LocalWorld::saveDynamicState() {
    stageHostState();
    saveMachineTable();
    saveMachines();
    encodeDynamicState(planner.newFile("dynamic.dat"), worldTime, getTimeOfDay(), pendingSignals);
    beltManager.save();
}

void LocalWorld::commitPlan() {
    if (saveInProgress.load()) return;
    // The worker stores lastSaveTicks after its commit, so the interval runs from the end of one
    // save to the start of the next.
    if (platform::steadyMillis() - lastSaveTicks.load() <= saveIntervalMs) return;
    writeDeferredStates();
    saveDynamicState();
    // The chunks are encoded on the worker: the step only hands them over.
    // One that is edited before the worker reaches it is encoded first by
    // its edit, so the save holds every chunk as it is now.
    currentSaveRound()->handedOver = true;
    auto chunks = std::make_shared<std::vector<std::shared_ptr<Chunk>>>(std::move(chunksToSave));
    // A moved-from vector has no promised content, so it is emptied explicitly before new chunks
    // are queued.
    chunksToSave.clear();
    saveInProgress.exchange(true);
    ++savesStarted;
    uint64_t generation = planner.getCurrentGeneration();
    DataUpdatePlanner::Plan plan = planner.unpack();
    dispatchTask<GenericAsyncTask>(
        [this, plan, chunks, generation] {
            // Works on a copy of the map, so adding the chunks' files leaves the shared plan as it
            // was.
            DataUpdatePlanner::Files files = *plan;
            for (const std::shared_ptr<Chunk>& chunk : *chunks) {
                std::vector<uint8_t> bytes;
                if (chunk->takeSavedBytes(generation, bytes)) files[chunk->getGridFilePath()] = std::move(bytes);
            }
            chunks->clear();
            runCommit(files, generation);
            lastSaveTicks.store(platform::steadyMillis());
            saveInProgress.exchange(false);
        },
        1.0f, AsyncTask::PriorityClass::Background);
}

std::vector<std::string> LocalWorld::commitFiles(const DataUpdatePlanner::Files& files, uint64_t generation) {
    return store.update(files, generation);
}

void LocalWorld::runCommit(const DataUpdatePlanner::Files& files, uint64_t generation) {
    std::vector<std::string> refused = commitFiles(files, generation);
    // The store is updated before the lock is taken, so absorbCommits() does not wait for the
    // writing. Taking the maximum keeps the generation from going back if commits end out of
    // order.
    std::lock_guard<std::mutex> guard(commitLock);
    refusedNames.insert(refusedNames.end(), refused.begin(), refused.end());
    committedGeneration = std::max(committedGeneration, generation);
}

void LocalWorld::absorbCommits() {
    std::vector<std::string> refused;
    {
        std::lock_guard<std::mutex> guard(commitLock);
        refused.swap(refusedNames);
        acceptedGeneration = committedGeneration;
    }
    bool final = finalGeneration != 0 && acceptedGeneration >= finalGeneration;
    for (const std::string& name : refused) {
        int x, y, z, end = 0;
        // The three numbers alone give a result of 3, so the tail is checked through %n: for
        // "wgrid/lvl0/x16/y0/z-32/blocks.dat" end becomes 33, the name's length. With another tail
        // end stays 0, and with extra characters it falls short.
        if (std::sscanf(name.c_str(), "wgrid/lvl0/x%d/y%d/z%d/blocks.dat%n", &x, &y, &z, &end) != 3 ||
            end != static_cast<int>(name.size()))
            continue;
        std::shared_ptr<Chunk> chunk = getChunk(Position(x, y, z));
        if (!chunk) continue;
        if (final) {
            Log::error(formatString("The chunk at $+ could not be saved when the world closed; its changes since its "
                                    "last save are lost.",
                                    chunk->getPosition()));
            continue;
        }
        Log::error(formatString("The chunk at $+ could not be saved; it stays in memory and is saved again.",
                                chunk->getPosition()));
        markNeedsSaving(chunk);
    }
}

void LocalWorld::close() {
    // Unfinished wiring rebuilds are given up with the chunks they hold: a
    // state being rebuilt is not saved, and the next opening rebuilds it.
    {
        std::lock_guard<std::mutex> guard(rebuildLock);
        closedForRebuilds = true;
        queuedRebuilds.clear();
        wiringRebuilds.clear();
    }
    // States are encoded before the machines and entities are cleared below.
    writeDeferredStates();
    saveDynamicState();
    saveChunks();
    machines.clear();
    machineIndex.clear();
    ++machineChanges;
    entities.clear();
    chunkInterestedEntities.clear();
    ++savesStarted;
    uint64_t generation = planner.getCurrentGeneration();
    // Set before the last commit is queued, so absorbCommits() can tell that a refusal of this
    // generation has no later save to go into.
    finalGeneration = generation;
    DataUpdatePlanner::Plan plan = planner.unpack();
    afterAsyncBarrier(AsyncBarrier::QueuesEmpty, [this, plan, generation] { runCommit(*plan, generation); });
}

void LocalWorld::encodeDynamicState(std::vector<uint8_t>& out, uint64_t worldTime, int timeOfDay,
                                    const PendingSignals& signals) {
    serializeInto(out, worldTime, timeOfDay, signals);
}

int LocalWorld::decodeDynamicState(const std::vector<uint8_t>& bytes, uint64_t& worldTime, int& timeOfDay,
                                   PendingSignals& signals) {
    const uint8_t* at = bytes.data();
    size_t left = bytes.size();
    // Counts the leading parts that were read, 0 to 3. The first one that fails stops the chain,
    // since the start of the next is then unknown.
    int parts = 0;
    auto next = [&](auto& value) {
        size_t used = deserialize(at, left, value);
        if (used == 0) return false;
        at += used;
        left -= used;
        ++parts;
        return true;
    };
    if (next(worldTime) && next(timeOfDay)) next(signals);
    // A time of day outside the day is reduced into it (the same time of
    // day): the clock's step adds one to it.
    timeOfDay = static_cast<int>((int64_t(timeOfDay) % 86400 + 86400) % 86400);
    return parts;
}
