#include "World/LocalWorld.h"

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "World/Chunk.h"
#include "World/ChunkLoadTask.h"
#include "World/WorldGridNode.h"
#include "blocks/Block.h"
#include "core/Async.h"
#include "core/Log.h"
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

    bytes.clear();
    int tick = getTimeOfDay();
    if (planner.read("dynamic.dat", store, bytes)) decodeDynamicState(bytes, worldTime, tick, pendingSignals);
    setTimeOfDay(tick);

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
    // A commit still running uses the store and the save flags.
    while (saveInProgress.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    if (chunk.getNeedsSaving()) return false;
    if (std::optional<uint64_t> generation = chunk.getSavedGeneration()) return store.hasGenerationPassed(*generation);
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

void LocalWorld::sendSignal(const Position& position, uint32_t key, int ticks) {
    if (ticks < 1 || ticks > maxSignalDelay) crash(formatString("sendSignal() called with $+ ticks", ticks));
    ScheduledSignal signal{position.x, position.y, position.z, key};
    std::vector<ScheduledSignal>& due = pendingSignals[worldTime + static_cast<uint64_t>(ticks)];
    for (const ScheduledSignal& queued : due)
        if (queued == signal) return;
    due.push_back(signal);
}

void LocalWorld::cancelSignals(const Position& position) {
    for (auto it = pendingSignals.begin(); it != pendingSignals.end();) {
        if (it->first == worldTime) {
            ++it;
            continue;
        }
        std::erase_if(it->second, [&](const ScheduledSignal& s) {
            return s.x == position.x && s.y == position.y && s.z == position.z;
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
            pendingSignals[worldTime + 1].push_back(signal);
            continue;
        }
        int id = chunk->getBlockAndMeta({signal.x & 15, signal.y & 15, signal.z & 15}).first;
        getBlockById(id).onSignal(*this, position, signal.key);
    }
    pendingSignals.erase(worldTime);
}

// The step --------------------------------------------------------------------------

void LocalWorld::update() {
    if (!fatalError.empty()) return;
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
            store.update(*plan, generation);
            lastSaveTicks.store(platform::steadyMillis());
            saveInProgress.exchange(false);
        },
        1.0f, AsyncTask::PriorityClass::Background);
}

void LocalWorld::close() {
    saveDynamicState();
    entities.clear();
    ++savesStarted;
    uint64_t generation = planner.getCurrentGeneration();
    DataUpdatePlanner::Plan plan = planner.unpack();
    afterAsyncBarrier(AsyncBarrier::QueuesEmpty, [this, plan, generation] { store.update(*plan, generation); });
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
