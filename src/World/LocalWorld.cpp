#include "World/LocalWorld.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

#include "World/WorldComponentRegistry.h"
#include "World/WorldGridNode.h"
#include "core/Async.h"
#include "core/Log.h"
#include "entities/Entity.h"
#include "machines/Machine.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "storage/WorldIndex.h"
#include "worldgen/WorldTypeSettings.h"

LocalWorld::LocalWorld() : lastSaveTicks(platform::steadyMillis()) { registerGenericCommands(); }

namespace {

AtomicDataStore storeOver(std::unique_ptr<StoreFile> file) {
    if (file) return AtomicDataStore(std::move(file));
    return AtomicDataStore();
}

// What the world runs with when only the first `parts` parts of its
// "dynamic.dat" read.
std::string dynamicStateFallback(int parts, uint64_t worldTime, int timeOfDay,
                                 const LocalWorld::PendingSignals& signals) {
    if (parts == 0)
        return formatString("the world time starts at $+, the time of day at $+, and no block signals are pending",
                            worldTime, timeOfDay);
    if (parts == 1)
        return formatString("the time of day starts at $+ and no block signals are pending", timeOfDay);
    size_t kept = 0;
    for (const auto& [tick, due] : signals) kept += due.size();
    if (kept == 0) return "its pending block signals do not read, and none are pending";
    return formatString("its pending block signals read only in part: $+ are kept, the rest are dropped", kept);
}

} // namespace

LocalWorld::LocalWorld(const std::string& path) : LocalWorld(path, nullptr) {}

LocalWorld::LocalWorld(const std::string& path, std::unique_ptr<StoreFile> file)
    : store(storeOver(std::move(file))), lastSaveTicks(platform::steadyMillis()) {
    // The loads started here report once the host is whole.
    loadReportsOpen.store(false);
    registerGenericCommands();
    store.open(path);
    fatalError = store.getError();
    if (!fatalError.empty()) return;

    // Every table of the file is read before anything is loaded: one that
    // does not read is the world's fatal error, telling where it lies,
    // instead of the process's end at whichever read reaches it first.
    AtomicDataStore::Listing listing = store.listEntries();
    if (!listing.damage.empty()) {
        fatalError = "its " + listing.damage;
        return;
    }
    for (const std::string& name : listing.misplaced)
        Log::error(formatString("The world file holds an entry under a damaged name, \"$+\": no read finds it, and "
                                "the world goes on as without it.",
                                Log::escaped(Log::excerpt(name, 200))));

    // A header whose stored bytes do not read is the world's fatal error, as
    // one that does not decode is, not the process's end.
    std::vector<uint8_t> bytes;
    if (readOpeningEntry("windex.dat", bytes) == AtomicDataStore::Entry::Misnamed)
        fatalError = "its entry \"windex.dat\" is stored under a damaged name";
    if (!fatalError.empty()) return;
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
    worldComponentRegistry.reportUnknownComponentFiles(listing.names);

    loadDynamicState(std::all_of(listing.names.begin(), listing.names.end(),
                                 [](const std::string& name) { return name == "windex.dat"; }));
    if (!fatalError.empty()) return;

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
    loadMachines();
}

AtomicDataStore::Entry LocalWorld::readOpeningEntry(const std::string& name, std::vector<uint8_t>& bytes) {
    const char* damage = nullptr;
    AtomicDataStore::Entry entry = planner.readEntry(name, store, bytes, damage);
    if (entry == AtomicDataStore::Entry::Damaged && fatalError.empty())
        fatalError = formatString("its entry \"$+\" is damaged ($+)", name, damage);
    return entry;
}

void LocalWorld::loadDynamicState(bool fresh) {
    std::vector<uint8_t> bytes;
    int tick = getTimeOfDay();
    AtomicDataStore::Entry dynamic = readOpeningEntry("dynamic.dat", bytes);
    if (!fatalError.empty()) return;
    if (dynamic == AtomicDataStore::Entry::Found) {
        int parts = decodeDynamicState(bytes, worldTime, tick, pendingSignals);
        if (parts < 3)
            Log::error(formatString("The world's \"dynamic.dat\" does not read whole ($+ bytes): $+.", bytes.size(),
                                    dynamicStateFallback(parts, worldTime, tick, pendingSignals)));
    } else if (!fresh) {
        Log::warn(formatString("The world has no readable \"dynamic.dat\": $+.",
                               dynamicStateFallback(0, worldTime, tick, pendingSignals)));
    }
    setTimeOfDay(tick);
    indexPendingSignals();

    bytes.clear();
    AtomicDataStore::Entry belts = readOpeningEntry("belts.dat", bytes);
    if (!fatalError.empty()) return;
    if (belts == AtomicDataStore::Entry::Found) {
        if (!beltManager.load(bytes))
            Log::error(formatString("The world's \"belts.dat\" does not read ($+ bytes): the world starts without "
                                    "belts.",
                                    bytes.size()));
    } else if (!fresh) {
        Log::warn("The world has no readable \"belts.dat\": the world starts without belts.");
    }
}

LocalWorld::~LocalWorld() {
    // Chunk loads still queued are dropped unrun; the jobs already running
    // use the generator, the store and the lists until they end.
    beginClosing();
    {
        std::unique_lock<std::mutex> guard(jobs->lock);
        jobs->none.wait(guard, [this] { return jobs->held == 0; });
    }
    // A commit still to run or running uses the store and the save flags.
    auto committing = [this] {
        std::lock_guard<std::mutex> guard(commitLock);
        return saveInProgress.load() || committedGeneration < finalGeneration;
    };
    while (committing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The step --------------------------------------------------------------------------

void LocalWorld::update() {
    openLoadReports();
    if (!fatalError.empty()) return;
    absorbCommits();
    dropDanglingMonitorsOfLoadedChunks();
    if (!machinesReady) {
        // Until every machine has its chunks, the world does not move.
        machinesReady = true;
        for (const std::shared_ptr<Machine>& machine : machines)
            if (!machine->isReady()) {
                machinesReady = false;
                return;
            }
    }
    advanceWiringRebuilds();
    dispatchSignals();
    updateEntities();
    updateMachines();
    advanceBeltViews();
    updateNodes();
    housekeep();
    if (++stepsSinceCacheRound >= generatorCacheRoundSteps) {
        stepsSinceCacheRound = 0;
        // Chunks purged since the round before freed pages too.
        const int loaded = getNumLoadedChunks();
        const bool dropped = generator && generator->dropUnusedCaches() != 0;
        if (dropped || loaded < loadedAtCacheRound) platform::returnFreeMemory();
        loadedAtCacheRound = loaded;
    }
    updateClocks();
    commitPlan();
}

void LocalWorld::fastUpdate() {
    openLoadReports();
    auto context = std::make_shared<AsyncTask::PriorityContext>();
    bool changed = interestsChanged;
    interestsChanged = false;
    for (size_t k = 0; k < chunkInterestedEntities.size();) {
        std::shared_ptr<IChunkInterestedEntity> interested = chunkInterestedEntities[k].lock();
        if (!interested || !interested->getEntity().isAlive()) {
            chunkInterestedEntities[k] = std::move(chunkInterestedEntities.back());
            chunkInterestedEntities.pop_back();
            continue;
        }
        std::vector<std::function<float(glm::ivec3)>> functions;
        if (interested->registerInterests(functions)) changed = true;
        for (std::function<float(glm::ivec3)>& function : functions)
            context->deadlineFunctions.emplace_back(std::move(function));
        ++k;
    }
    setPriorityContext(std::move(context), changed);
}

void LocalWorld::updateEntities() {
    std::vector<std::shared_ptr<Entity>> all;
    all.reserve(entities.size());
    for (const auto& [id, entity] : entities) all.push_back(entity);
    // The pass steps the entities present when it began: one spawned during it waits for the next
    // step, one despawned during it is still stepped this once.
    for (const std::shared_ptr<Entity>& entity : all) entity->update();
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

// Belts ---------------------------------------------------------------------------

void LocalWorld::onBeltUpdated(const Belt& belt, bool running) {
    // Here only reports and drops change a view (steps move the ticks of
    // running ones, which a running report does not compare): a report equal
    // to the belt's last one, with no view dropped since, finds the view as
    // that one left it, in need of nothing.
    Belt::Reported& last = belt.reported;
    if (last.viewDrops == getBeltViewDrops() && last.id == belt.id && last.running == running &&
        (running || last.tick == belt.tick) && last.version == belt.version && last.length == belt.length &&
        last.start == belt.start && last.side == belt.side && last.operational == belt.operational)
        return;
    last = {getBeltViewDrops(), belt.id,   belt.version,     belt.start, belt.tick,
            belt.length,        belt.side, belt.operational, running};
    // Only this thread changes the views: it may look without the lock, and
    // takes it only to write.
    auto known = beltViews.find(belt.id);
    if (known != beltViews.end() && !known->second.needsUpdate(belt, running)) return;
    std::unique_lock<std::shared_mutex> lock(beltViewLock);
    auto [found, created] = beltViews.try_emplace(belt.id);
    BeltView& view = found->second;
    if (created) assignBeltViewSprite(belt.id);
    if (!created && !view.needsUpdate(belt, running)) return;
    view.belt = belt;
    view.running = running;
    onBeltViewUpdated(view);
}

void LocalWorld::onBeltRemoved(uint64_t beltId) {
    std::unique_lock<std::shared_mutex> lock(beltViewLock);
    eraseBeltView(beltId);
    onBeltViewRemoved(beltId);
}

void LocalWorld::registerChunkInterestedEntity(std::shared_ptr<IChunkInterestedEntity> entity) {
    chunkInterestedEntities.push_back(entity);
    interestsChanged = true;
}
