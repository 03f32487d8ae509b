#include "World/LocalWorld.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "World/Chunk.h"
#include "World/ChunkLoadTask.h"
#include "World/WorldComponentRegistry.h"
#include "World/WorldGridNode.h"
#include "blocks/Block.h"
#include "core/Async.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "entities/Entity.h"
#include "entities/ItemEntity.h"
#include "entities/Player.h"
#include "items/Item.h"
#include "platform/Clock.h"
#include "serial/SerialContainers.h"
#include "storage/WorldIndex.h"
#include "worldgen/WorldTypeSettings.h"

LocalWorld::LocalWorld() : lastSaveTicks(platform::steadyMillis()) {}

LocalWorld::LocalWorld(const std::string& path) : lastSaveTicks(platform::steadyMillis()) {
    store.open(path);
    fatalError = store.getError();
    if (!fatalError.empty()) return;

    std::vector<uint8_t> bytes;
    planner.read("windex.dat", store, bytes);
    WorldIndex index;
    std::string error;
    if (index.deserialize(bytes.data(), bytes.size(), error, false) == 0) {
        fatalError = error;
        return;
    }
    cheatsEnabled = index.areCheatsEnabled();
    Log::info(formatString("Loading world '$+' from '$+' (cheats $+)", index.getID(), path,
                           cheatsEnabled ? "ENABLED" : "DISABLED"));
    // Component files of kinds this build lacks are kept; say so once here.
    worldComponentRegistry.reportUnknownComponentFiles(store.getAllFiles());

    bytes.clear();
    int tick = getTimeOfDay();
    if (planner.read("dynamic.dat", store, bytes)) decodeDynamicState(bytes, worldTime, tick, pendingSignals);
    setTimeOfDay(tick);
    indexPendingSignals();

    index.syncBlockTable();
    std::shared_ptr<WorldTypeSettings> settings = index.loadWorldTypeSettings(fatalError);
    if (!settings) {
        if (fatalError.empty()) fatalError = "Failed to decode the world type settings.";
        return;
    }
    index.serialize(planner.newFile("windex.dat"));
    onBlockTableLoaded(index.getBlockTable());
    try {
        generator = settings->makeWorldGenerator(*this);
    } catch (const std::out_of_range&) {
        // A generator names a block the table lacks: this build cannot make it.
        generator.reset();
    }
    if (!generator) {
        fatalError = "The world type makes no generator.";
        return;
    }
    weather.init(generator->getWeatherGenNode());
}

LocalWorld::~LocalWorld() {
    // A commit still to run or running uses the store and the save flags.
    auto committing = [this] {
        std::lock_guard<std::mutex> guard(commitLock);
        return saveInProgress.load() || committedGeneration < finalGeneration;
    };
    while (committing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Chunks and nodes ------------------------------------------------------------------

void LocalWorld::onChunkRequested(std::shared_ptr<Chunk> chunk) {
    dispatchTask<ChunkLoadTask>(*this, std::move(chunk), getChunkWindow());
}

void LocalWorld::onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) {
    dispatchTask<GenericAsyncTask>(
        [this, node] {
            if (!isClosing()) node->loadComponents(store);
            node->markLoaded();
        },
        0.0f, AsyncTask::PriorityClass::Secondary);
}

bool LocalWorld::canPurgeChunk(Chunk& chunk) {
    absorbCommits();
    if (chunk.getNeedsSaving()) return false;
    // Saved only once the commit holding it has finished and its refusals
    // are known.
    if (std::optional<uint64_t> generation = chunk.getSavedGeneration()) return *generation <= acceptedGeneration;
    return true;
}

void LocalWorld::onChunkLoaded(std::shared_ptr<Chunk>) {}

void LocalWorld::markNodeForUpdate(std::shared_ptr<WorldGridNode> node) {
    if (node->queuedForUpdate) return;
    node->queuedForUpdate = true;
    unsigned level = node->getLevel();
    nodesToUpdate[level].push_back(std::move(node));
}

void LocalWorld::markNeedsSaving(std::shared_ptr<Chunk> chunk) {
    if (chunk->getNeedsSaving()) return;
    chunk->setNeedsSaving(true);
    chunksToSave.push_back(std::move(chunk));
}

void LocalWorld::saveChunks() {
    for (const std::shared_ptr<Chunk>& chunk : chunksToSave) chunk->save(planner);
    chunksToSave.clear();
}

// Signals ---------------------------------------------------------------------------

size_t LocalWorld::PendingKeyHash::operator()(const PendingKey& k) const {
    uint64_t h = k.tick * 0x9E3779B97F4A7C15ull;
    for (uint32_t v : {static_cast<uint32_t>(static_cast<int>(k.signal.x)), static_cast<uint32_t>(static_cast<int>(k.signal.y)),
                       static_cast<uint32_t>(static_cast<int>(k.signal.z)), k.signal.key})
        h = (h ^ v) * 0x100000001B3ull;
    return static_cast<size_t>(h ^ (h >> 29));
}

void LocalWorld::indexPendingSignals() {
    pendingIndex.clear();
    for (const auto& [tick, due] : pendingSignals)
        for (const ScheduledSignal& signal : due) pendingIndex.insert({tick, signal});
}

void LocalWorld::sendSignal(const Position& position, uint32_t key, int ticks) {
    if (ticks < 1 || ticks > maxSignalDelay) crash(formatString("sendSignal() called with $+ ticks", ticks));
    ScheduledSignal signal{position.x, position.y, position.z, key};
    uint64_t tick = worldTime + static_cast<uint64_t>(ticks);
    if (!pendingIndex.insert({tick, signal}).second) return;
    pendingSignals[tick].push_back(signal);
}

void LocalWorld::cancelSignals(const Position& position) {
    for (auto it = pendingSignals.begin(); it != pendingSignals.end();) {
        if (it->first == worldTime) {
            ++it;
            continue;
        }
        uint64_t tick = it->first;
        std::erase_if(it->second, [&](const ScheduledSignal& s) {
            if (s.x != position.x || s.y != position.y || s.z != position.z) return false;
            pendingIndex.erase({tick, s});
            return true;
        });
        it = it->second.empty() ? pendingSignals.erase(it) : std::next(it);
    }
}

void LocalWorld::dispatchSignals() {
    auto found = pendingSignals.find(worldTime);
    if (found == pendingSignals.end()) return;
    // Handlers schedule at least one step ahead and never cancel this
    // tick's signals, so this vector stays as it is while it is walked.
    const std::vector<ScheduledSignal>& due = found->second;
    for (size_t k = 0; k < due.size(); ++k) {
        ScheduledSignal signal = due[k];
        Position position(signal.x, signal.y, signal.z);
        ChunkHandle handle = requestChunk(Position(signal.x & ~15, signal.y & ~15, signal.z & ~15));
        std::shared_ptr<Chunk> chunk = handle;
        if (!chunk->isReady()) {
            // Waits a step at a time for its chunk.
            pendingSignals[worldTime + 1].push_back(signal);
            pendingIndex.insert({worldTime + 1, signal});
            continue;
        }
        int id = chunk->getBlockAndMeta({signal.x & 15, signal.y & 15, signal.z & 15}).first;
        getBlockById(id).onSignal(*this, position, signal.key);
    }
    for (const ScheduledSignal& signal : found->second) pendingIndex.erase({worldTime, signal});
    pendingSignals.erase(found);
}

// The step --------------------------------------------------------------------------

void LocalWorld::update() {
    if (!fatalError.empty()) return;
    absorbCommits();
    dispatchSignals();
    updateEntities();
    updateNodes();
    housekeep();
    updateClocks();
    commitPlan();
}

void LocalWorld::updateEntities() {
    std::vector<std::shared_ptr<Entity>> all;
    all.reserve(entities.size());
    for (const auto& [id, entity] : entities) all.push_back(entity);
    // An entity that left the world earlier in this step is not stepped.
    for (const std::shared_ptr<Entity>& entity : all)
        if (entity->isAlive()) entity->update();
}

void LocalWorld::updateNodes() {
    for (std::vector<std::shared_ptr<WorldGridNode>>& level : nodesToUpdate) {
        // Updating may queue nodes of higher levels only.
        for (size_t k = 0; k < level.size(); ++k) {
            std::shared_ptr<WorldGridNode> node = level[k];
            node->updateComponents(*this, planner);
            node->queuedForUpdate = false;
        }
        level.clear();
    }
}

void LocalWorld::updateClocks() {
    setTimeOfDay((getTimeOfDay() + 1) % 86400);
    ++worldTime;
}

// Saving ----------------------------------------------------------------------------

void LocalWorld::saveDynamicState() {
    saveChunks();
    encodeDynamicState(planner.newFile("dynamic.dat"), worldTime, getTimeOfDay(), pendingSignals);
}

void LocalWorld::commitPlan() {
    if (saveInProgress.load()) return;
    if (platform::steadyMillis() - lastSaveTicks.load() <= saveIntervalMs) return;
    saveDynamicState();
    saveInProgress.exchange(true);
    ++savesStarted;
    uint64_t generation = planner.getCurrentGeneration();
    DataUpdatePlanner::Plan plan = planner.unpack();
    dispatchTask<GenericAsyncTask>(
        [this, plan, generation] {
            runCommit(*plan, generation);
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
    saveDynamicState();
    entities.clear();
    ++savesStarted;
    uint64_t generation = planner.getCurrentGeneration();
    finalGeneration = generation;
    DataUpdatePlanner::Plan plan = planner.unpack();
    afterAsyncBarrier(AsyncBarrier::QueuesEmpty, [this, plan, generation] { runCommit(*plan, generation); });
}

void LocalWorld::encodeDynamicState(std::vector<uint8_t>& out, uint64_t worldTime, int timeOfDay,
                                    const PendingSignals& signals) {
    serializeInto(out, worldTime, timeOfDay, signals);
}

void LocalWorld::decodeDynamicState(const std::vector<uint8_t>& bytes, uint64_t& worldTime, int& timeOfDay,
                                    PendingSignals& signals) {
    deserialize(bytes.data(), bytes.size(), worldTime, timeOfDay, signals);
}

// Entities and player actions ----------------------------------------------------

void LocalWorld::dropItem(Player& player) {
    ItemStack& selected = player.selectedStack();
    if (selected.isEmpty()) return;
    glm::vec3 forward = player.getForwardVector();
    ItemStack one = selected.extractOne();
    fixed3 eye = player.getEyePos();
    const fixed3& speed = player.getVelocity();
    fixed3 at = eye, velocity = speed;
    for (int a = 0; a < 3; ++a) {
        velocity[a] = speed[a] + fixed(0.4f * forward[a]);
        at[a] = eye[a] + fixed(1.2f * forward[a]);
    }
    spawn<ItemEntity>(at, velocity, one);
}

void LocalWorld::onPlayerMessage(Player& player, const void* data, uint64_t size) {
    if (size < 4) return;
    int32_t type;
    std::memcpy(&type, data, 4);
    if (type == 7) {
        dropItem(player);
        return;
    }
    if (type != 0) return;
    Player::RightClickMessage message;
    if (size != sizeof(message)) return;
    std::memcpy(&message, data, sizeof(message));
    // The ray starts at the host's own eye of the player: a client names
    // only the direction, which the cast normalises (a zero one hits nothing).
    glm::dvec3 direction(double(fixed::fromRaw(message.direction[0])), double(fixed::fromRaw(message.direction[1])),
                         double(fixed::fromRaw(message.direction[2])));
    BlockHit hit = player.castReach(direction);
    if (!hit.hit) return;
    if (player.isUsingItemDirectly()) {
        ItemStack& stack = player.selectedStack();
        if (!stack.isEmpty()) stack.getItem()->onUse(*this, player, stack, hit.position, hit.side);
        return;
    }
    if (Block* block = getBlockAt(hit.position)) block->onInteract(*this, player, hit.position, hit.side, hit.color);
}

void LocalWorld::onPlayerUpdateBegins(Player& player) {
    World::onPlayerUpdateBegins(player);
    player.updateDiggingState(*this);
    // Below z = -128.
    if (player.getPosition().z.getRaw() + (1LL << 39) < 0) player.achieve("main:DiggingDeeper", 4);
}

bool LocalWorld::canBreak(const Position& position) {
    return getBlockAt(position) != nullptr;
}

bool LocalWorld::breakBlock(const Position&, bool) {
    return false;
}

void LocalWorld::registerChunkInterestedEntity(std::shared_ptr<IChunkInterestedEntity> entity) {
    chunkInterestedEntities.push_back(entity);
    interestsChanged = true;
}
