#include "World/LocalWorld.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <iomanip>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "World/Chunk.h"
#include "World/ChunkLoadTask.h"
#include "World/DataWiring.h"
#include "World/ElectricWiring.h"
#include "World/FluidWiring.h"
#include "World/WorldComponentRegistry.h"
#include "World/WorldGridNode.h"
#include "blocks/Block.h"
#include "blocks/kinds/IMachineBlock.h"
#include "core/Async.h"
#include "core/ChatColor.h"
#include "core/Log.h"
#include "core/Parse.h"
#include "core/Vec.h"
#include "entities/Entity.h"
#include "entities/ItemEntity.h"
#include "entities/Player.h"
#include "items/Item.h"
#include "machines/Machine.h"
#include "machines/components/ChunkMonitorComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/FluidComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "net/ApproveCommand.h"
#include "net/BanCommand.h"
#include "net/CompDumpCommand.h"
#include "net/GiveMeCommand.h"
#include "net/GrantCommand.h"
#include "net/HelpCommand.h"
#include "net/KickCommand.h"
#include "net/NoclipCommand.h"
#include "net/RevokeCommand.h"
#include "net/SetCommand.h"
#include "net/SetFoodCommand.h"
#include "net/TimeCommand.h"
#include "net/TpCommand.h"
#include "net/UnbanCommand.h"
#include "platform/Clock.h"
#include "serial/SerialContainers.h"
#include "storage/WorldIndex.h"
#include "worldgen/WorldTypeSettings.h"

LocalWorld::LocalWorld() : lastSaveTicks(platform::steadyMillis()) { registerGenericCommands(); }

namespace {

AtomicDataStore storeOver(std::unique_ptr<StoreFile> file) {
    if (file) return AtomicDataStore(std::move(file));
    return AtomicDataStore();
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
    beltManager.load();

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

// Chunks and nodes ------------------------------------------------------------------

void LocalWorld::onChunkRequested(std::shared_ptr<Chunk> chunk) {
    dispatchTask<ChunkLoadTask>(*this, std::move(chunk), getChunkWindow());
}

std::shared_ptr<const void> LocalWorld::holdForJob() {
    std::shared_ptr<JobCount> count = jobs;
    {
        std::lock_guard<std::mutex> guard(count->lock);
        ++count->held;
    }
    return std::shared_ptr<const void>(nullptr, [count](const void*) {
        std::lock_guard<std::mutex> guard(count->lock);
        if (--count->held == 0) count->none.notify_all();
    });
}

void LocalWorld::onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) {
    dispatchTask<GenericAsyncTask>(
        [this, node, hold = holdForJob()] {
            if (!isClosing()) {
                node->loadComponents(store);
                queueWiringRebuild(node);
            }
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

void LocalWorld::chunkLoaded(std::shared_ptr<Chunk> chunk) {
    if (!loadReportsOpen.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> guard(loadReportLock);
        if (!loadReportsOpen.load(std::memory_order_relaxed)) {
            loadsBeforeOpening.push_back(std::move(chunk));
            return;
        }
    }
    onChunkLoaded(std::move(chunk));
}

void LocalWorld::openLoadReports() {
    if (loadReportsOpen.load(std::memory_order_acquire)) return;
    std::vector<std::shared_ptr<Chunk>> kept;
    {
        std::lock_guard<std::mutex> guard(loadReportLock);
        kept.swap(loadsBeforeOpening);
        loadReportsOpen.store(true, std::memory_order_release);
    }
    for (std::shared_ptr<Chunk>& chunk : kept) onChunkLoaded(std::move(chunk));
}

void LocalWorld::onChunkLoaded(std::shared_ptr<Chunk> chunk) {
    if (std::as_const(*chunk).getMonitors().empty()) return;
    std::lock_guard<std::mutex> guard(loadedMonitorLock);
    loadedWithMonitors.push_back(chunk);
}

void LocalWorld::markNodeForUpdate(std::shared_ptr<WorldGridNode> node) {
    if (node->queuedForUpdate) return;
    node->queuedForUpdate = true;
    unsigned level = node->getLevel();
    nodesToUpdate[level].push_back(std::move(node));
}

// Wiring rebuilds --------------------------------------------------------------------

namespace localworldrebuild {

std::vector<Wiring*> rebuildingWirings(WorldGridNode& node) {
    std::vector<Wiring*> found;
    for (const std::unique_ptr<WorldComponent>& component : node.getComponents())
        if (auto* wiring = dynamic_cast<Wiring*>(component.get()); wiring && wiring->isRebuilding())
            found.push_back(wiring);
    return found;
}

// "wgrid/lvl0/x<x>/y<y>/z<z>/blocks.dat" gives the chunk's corner.
std::optional<LocalWorld::Position> chunkOfEntry(const std::string& name) {
    int x, y, z, used = 0;
    if (std::sscanf(name.c_str(), "wgrid/lvl0/x%d/y%d/z%d/blocks.dat%n", &x, &y, &z, &used) != 3) return std::nullopt;
    if (static_cast<size_t>(used) != name.size()) return std::nullopt;
    return LocalWorld::Position(x, y, z);
}

// Chunks held at once by one rebuild.
constexpr size_t heldChunks = 16;

} // namespace localworldrebuild

void LocalWorld::queueWiringRebuild(std::shared_ptr<WorldGridNode> node) {
    std::vector<Wiring*> wirings = localworldrebuild::rebuildingWirings(*node);
    if (wirings.empty()) return;
    WiringRebuild rebuild;
    if (node->getLevel() != 0)
        for (const std::string& name : store.getAllFiles())
            if (std::optional<Position> chunk = localworldrebuild::chunkOfEntry(name))
                if (node->containsPos(*chunk)) rebuild.chunks.push_back(*chunk);
    Log::warn(formatString("The wiring of the grid node \"$+\" is rebuilt from $+ stored chunks and the machines.",
                           node->getBaseDir(), rebuild.chunks.size()));
    rebuild.node = std::move(node);
    std::lock_guard<std::mutex> guard(rebuildLock);
    if (!closedForRebuilds) queuedRebuilds.push_back(std::move(rebuild));
}

size_t LocalWorld::getWiringRebuildCount() {
    std::lock_guard<std::mutex> guard(rebuildLock);
    return queuedRebuilds.size() + wiringRebuilds.size();
}

void LocalWorld::restoreMachinePorts(WorldGridNode& node) {
    auto kindOf = [&node](int index) -> Wiring* {
        const auto& components = node.getComponents();
        if (index < 0 || static_cast<size_t>(index) >= components.size()) return nullptr;
        auto* wiring = dynamic_cast<Wiring*>(components[index].get());
        return wiring && wiring->isRebuilding() ? wiring : nullptr;
    };
    Wiring* electric = kindOf(static_cast<int>(ElectricWiring::compIndex));
    Wiring* fluid = kindOf(static_cast<int>(FluidWiring::compIndex));
    Wiring* data = kindOf(static_cast<int>(DataWiring::compIndex));
    for (const std::shared_ptr<Machine>& machine : machines) {
        const Position& pos = machine->getPosition();
        auto restoreSides = [&](Wiring* wiring, uint8_t sides) {
            if (!wiring) return;
            for (Side side : Side::all)
                if (sides & side.mask()) wiring->restoreMachinePort(node, pos, pos, side, pos);
        };
        if (auto* component = machine->tryGetComponent<ElectricComponent>())
            restoreSides(electric, component->getConnectedSides());
        if (auto* component = machine->tryGetComponent<FluidComponent>())
            restoreSides(fluid, component->getConnectedSides());
        if (auto* component = machine->tryGetComponent<DataCableComponent>())
            restoreSides(data, component->getConnectedSides());
        auto* multiBlock = machine->tryGetComponent<MultiBlockComponent>();
        if (!multiBlock) continue;
        for (const MultiBlockComponent::CasingConnector& connector : multiBlock->getCasingConnectors()) {
            if (connector.side < 0 || connector.side > 5) continue;
            Wiring* wiring = nullptr;
            switch (connector.type) {
            case 1:
            case 2: wiring = electric; break;
            case 3: wiring = data; break;
            case 4:
            case 5: wiring = fluid; break;
            default: break;
            }
            if (!wiring) continue;
            Position casing = pos + Position(connector.dx, connector.dy, connector.dz);
            wiring->restoreMachinePort(node, casing, casing, Side(connector.side), pos);
        }
    }
}

void LocalWorld::advanceWiringRebuilds() {
    {
        std::lock_guard<std::mutex> guard(rebuildLock);
        for (WiringRebuild& rebuild : queuedRebuilds) wiringRebuilds.push_back(std::move(rebuild));
        queuedRebuilds.clear();
    }
    for (size_t k = 0; k < wiringRebuilds.size();) {
        WiringRebuild& rebuild = wiringRebuilds[k];
        std::vector<Wiring*> wirings = localworldrebuild::rebuildingWirings(*rebuild.node);
        if (!rebuild.machinesRestored) {
            restoreMachinePorts(*rebuild.node);
            rebuild.machinesRestored = true;
        }
        while (rebuild.held.size() < localworldrebuild::heldChunks && rebuild.next < rebuild.chunks.size())
            rebuild.held.push_back(requestChunk(rebuild.chunks[rebuild.next++]));
        for (size_t h = 0; h < rebuild.held.size();) {
            std::shared_ptr<Chunk> chunk = rebuild.held[h];
            if (!chunk->isReady()) {
                ++h;
                continue;
            }
            for (Wiring* wiring : wirings) {
                wiring->restoreChunkCells(*this, *rebuild.node, *chunk);
                // Every list on the chunk's path is walked again, its leaf first.
                int index = wiring->getComponentIndex();
                for (std::shared_ptr<WorldGridNode> at = chunk->getNode(); at; at = at->getParent())
                    if (auto* same = dynamic_cast<Wiring*>(at->getComponents()[index].get()))
                        same->requestReroute(*this, at);
            }
            rebuild.held[h] = std::move(rebuild.held.back());
            rebuild.held.pop_back();
        }
        if (rebuild.held.empty() && rebuild.next == rebuild.chunks.size()) {
            for (Wiring* wiring : wirings) wiring->finishRebuild(*this, rebuild.node);
            wiringRebuilds[k] = std::move(wiringRebuilds.back());
            wiringRebuilds.pop_back();
            continue;
        }
        ++k;
    }
}

std::shared_ptr<ChunkSaveRound> LocalWorld::currentSaveRound() {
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
    pendingCells.clear();
    for (const auto& [tick, due] : pendingSignals)
        for (const ScheduledSignal& signal : due) {
            pendingIndex.insert({tick, signal});
            countPending(signal);
        }
}

void LocalWorld::uncountPending(const ScheduledSignal& signal) {
    auto found = pendingCells.find(glm::ivec3(signal.x, signal.y, signal.z));
    if (--found->second == 0) pendingCells.erase(found);
}

void LocalWorld::sendSignal(const Position& position, uint32_t key, int ticks) {
    if (ticks < 1 || ticks > maxSignalDelay) crash(formatString("sendSignal() called with $+ ticks", ticks));
    ScheduledSignal signal{position.x, position.y, position.z, key};
    uint64_t tick = worldTime + static_cast<uint64_t>(ticks);
    if (!pendingIndex.insert({tick, signal}).second) return;
    pendingSignals[tick].push_back(signal);
    countPending(signal);
}

void LocalWorld::cancelSignals(const Position& position) {
    auto cell = pendingCells.find(glm::ivec3(position.x, position.y, position.z));
    if (cell == pendingCells.end()) return;
    // The latest ticks first, each list from its end: a cell's signals were
    // most likely sent lately, and the walk ends with the cell's last one.
    // Those due now stay, and keep the walk going to the end.
    uint32_t left = cell->second;
    auto it = pendingSignals.end();
    while (left > 0 && it != pendingSignals.begin()) {
        --it;
        if (it->first == worldTime) continue;
        std::vector<ScheduledSignal>& due = it->second;
        for (size_t k = due.size(); k-- > 0 && left > 0;) {
            ScheduledSignal s = due[k];
            if (s.x != position.x || s.y != position.y || s.z != position.z) continue;
            pendingIndex.erase({it->first, s});
            uncountPending(s);
            due.erase(due.begin() + static_cast<std::ptrdiff_t>(k));
            --left;
        }
        // The next tick's list comes back out of erase; the loop steps back
        // from it.
        if (due.empty()) it = pendingSignals.erase(it);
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
        Position corner(signal.x & ~15, signal.y & ~15, signal.z & ~15);
        // A ready chunk is read in place, as setBlockAt writes it.
        Chunk* chunk = findReadyChunkAt(corner);
        std::optional<ChunkHandle> handle;
        if (!chunk) {
            handle.emplace(requestChunk(corner));
            if ((*handle)->isReady()) chunk = &**handle;
        }
        if (!chunk) {
            // Waits a step at a time for its chunk.
            pendingSignals[worldTime + 1].push_back(signal);
            pendingIndex.insert({worldTime + 1, signal});
            countPending(signal);
            continue;
        }
        int id = chunk->getBlockAndMeta({signal.x & 15, signal.y & 15, signal.z & 15}).first;
        getBlockById(id).onSignal(*this, position, signal.key);
    }
    for (const ScheduledSignal& signal : found->second) {
        pendingIndex.erase({worldTime, signal});
        uncountPending(signal);
    }
    pendingSignals.erase(found);
}

// Block changes ---------------------------------------------------------------------

namespace {

World::Position cornerOf(const World::Position& p) {
    return {static_cast<int>(p.x) & ~15, static_cast<int>(p.y) & ~15, static_cast<int>(p.z) & ~15};
}

glm::ivec3 cellOf(const World::Position& p) {
    return {static_cast<int>(p.x) & 15, static_cast<int>(p.y) & 15, static_cast<int>(p.z) & 15};
}

} // namespace

bool LocalWorld::setBlockAt(const Position& position, int blockId, uint8_t meta, bool notify) {
    auto write = [&](Chunk& chunk) {
        glm::ivec3 cell = cellOf(position);
        bool hadEffects = chunk.hasBlockEffects();
        auto [oldId, oldMeta] = chunk.getBlockAndMeta(cell);
        Block& oldBlock = getBlockById(oldId);
        chunk.setBlockAndMeta(cell, blockId, meta);
        // Only a machine on its machine block keeps its meta (Machine::getOwnMeta).
        bool oldMakesMachine = isMachineBlockId(oldId);
        if (oldMakesMachine)
            if (Machine* owner = machineAt(position)) owner->forgetOwnMeta();

        // A part of a multi-block machine takes the whole machine with it. A
        // cell anchored to itself is the machine's own and goes with this
        // change; breaking it from here would start this change again
        // without end.
        if (std::optional<Position> anchor = chunk.getAnchor(cell); anchor && *anchor != position)
            breakBlock(*anchor, true);
        oldBlock.onRemoved(*this, chunk, position, oldMeta);
        Block& newBlock = getBlockById(blockId);
        replaceMachine(position, oldMakesMachine, blockId);
        onBlockGridUpdated(position, blockId, meta);
        cancelSignals(position);
        informMonitors(chunk, position, oldBlock, oldMeta, newBlock, meta);
        if (notify) {
            newBlock.onPlaced(*this, chunk, position);
            notifyNeighborsOf(position);
        }
        chunk.onBlockUpdated(cell);
        if (!chunk.getNeedsSaving()) markNeedsSaving(chunk.shared_from_this());
        if (IChunkWindow* window = getChunkWindow(); window && !hadEffects && chunk.hasBlockEffects())
            window->addChunkWithEffects(chunk.shared_from_this());
    };
    // A ready chunk is written without a handle of its own, as it is read:
    // while somebody holds it, taking one and giving it back would change
    // nothing, and one nobody holds has its purge put off as giving the
    // handle back would. The grid keeps the chunk until a purge pass, and
    // none runs within the change.
    if (Chunk* ready = findReadyChunkAt(cornerOf(position))) {
        write(*ready);
        return true;
    }
    ChunkHandle handle = requestChunk(cornerOf(position));
    if (!handle->isReady()) return false;
    write(*handle);
    return true;
}

bool LocalWorld::setBlockAt(const Position& position, const std::string& name, uint8_t meta, bool notify) {
    return setBlockAt(position, getBlockId(name), meta, notify);
}

bool LocalWorld::setBlockMeta(const Position& position, uint8_t meta, bool notify, Machine* writer) {
    auto write = [&](Chunk& chunk) {
        glm::ivec3 cell = cellOf(position);
        bool hadEffects = chunk.hasBlockEffects();
        auto [id, oldMeta] = chunk.getBlockAndMeta(cell);
        if (meta == oldMeta) return;
        chunk.setBlockAndMeta(cell, id, meta);
        // The machine on its machine block keeps the meta; a machine writing
        // its own cell needs no look-up.
        if (isMachineBlockId(id)) {
            bool own = writer && !writer->isDetached() && writer->getPosition() == position;
            if (Machine* owner = own ? writer : machineAt(position)) owner->noteOwnMeta(meta);
        }
        chunk.onBlockUpdated(cell);
        if (!chunk.getNeedsSaving()) markNeedsSaving(chunk.shared_from_this());
        if (IChunkWindow* window = getChunkWindow(); window && !hadEffects && chunk.hasBlockEffects())
            window->addChunkWithEffects(chunk.shared_from_this());
        onBlockGridUpdated(position, id, meta);
        if (notify) notifyNeighborsOf(position);
    };
    // A chunk somebody holds is written without a handle of its own (taking
    // one and giving it back would change nothing); machines write their own
    // cells' meta every step.
    if (Chunk* held = findHeldChunkAt(cornerOf(position))) {
        write(*held);
        return true;
    }
    ChunkHandle handle = requestChunk(cornerOf(position));
    if (!handle->isReady()) return false;
    write(*handle);
    return true;
}

void LocalWorld::breakBlock(const Position& position, bool notify) {
    Block* block = getBlockAt(position);
    if (!block) return;
    std::vector<ItemStack> stacks;
    block->getHarvestedStacks(*this, position, stacks);
    setBlockAt(position, 0, 0, notify);
    fixed3 centre(fixed(position.x) + fixed(0.5f), fixed(position.y) + fixed(0.5f), fixed(position.z) + fixed(0.5f));
    fixed3 still(fixed(0), fixed(0), fixed(0));
    for (const ItemStack& stack : stacks) spawn<ItemEntity>(centre, still, stack);
}

bool LocalWorld::canBreak(const Position& position) {
    std::shared_ptr<Chunk> chunk = getChunk(cornerOf(position));
    if (!chunk || !chunk->isReady()) return false;
    return monitorsAllowBreaking(*chunk, position);
}

void LocalWorld::replaceMachine(const Position& position, bool oldMakesMachine, int newId) {
    if (oldMakesMachine) deleteMachineState(position);
    if (isMachineBlockId(newId)) createMachine(position, newId);
}

void LocalWorld::informMonitors(Chunk& chunk, const Position& position, Block& oldBlock, uint8_t oldMeta,
                                Block& newBlock, uint8_t newMeta) {
    // Watchers of a chunk loaded since the step began are checked first.
    dropDanglingMonitorsOfLoadedChunks();
    // A monitor may stop watching while it is told: walk a copy.
    std::vector<glm::ivec3> monitors = chunk.getMonitors();
    for (const glm::ivec3& q : monitors) {
        std::shared_ptr<Machine> machine = getMachine(Position(q));
        if (!machine)
            crash(formatString("Chunk $+ is monitored by non-existent machine $+", chunk.getPosition(), Position(q)));
        machine->getComponent<ChunkMonitorComponent>().onBlockChanged(position, oldBlock, oldMeta, newBlock, newMeta);
    }
}

bool LocalWorld::monitorsAllowBreaking(Chunk& chunk, const Position& position) {
    dropDanglingMonitorsOfLoadedChunks();
    for (const glm::ivec3& q : chunk.getMonitors()) {
        std::shared_ptr<Machine> machine = getMachine(Position(q));
        if (!machine)
            crash(formatString("Sanity check failed: a non-existent machine at $+ is monitoring the chunk at $+",
                               Position(q), position));
        if (!machine->isReady() || !machine->getComponent<ChunkMonitorComponent>().canBreak(position)) return false;
    }
    return true;
}

Machine* LocalWorld::machineAt(const Position& position) const {
    auto found = machineIndex.find(glm::ivec3(position.x, position.y, position.z));
    return found == machineIndex.end() ? nullptr : machines[found->second].get();
}

std::shared_ptr<Machine> LocalWorld::getMachine(const Position& position) const {
    auto found = machineIndex.find(glm::ivec3(position.x, position.y, position.z));
    return found == machineIndex.end() ? nullptr : machines[found->second];
}

std::shared_ptr<Machine> LocalWorld::getMachineForPart(const Position& position) {
    std::shared_ptr<Chunk> chunk = getChunk(cornerOf(position));
    if (!chunk || !chunk->isReady()) return nullptr;
    if (std::optional<Position> anchor = chunk->getAnchor(cellOf(position))) return getMachine(*anchor);
    return getMachine(position);
}

void LocalWorld::deleteMachineState(const Position& position) {
    // A machine block whose machine a damaged table lost has none to remove.
    if (!removeMachine(position))
        Log::error(formatString("LocalWorld::deleteMachineState() called on non-existent machine $+", position));
}

void LocalWorld::notifyNeighborsOf(const Position& position) {
    for (Side side : Side::all) notifyAboutNeighbor(position + side.in(), side);
}

void LocalWorld::notifyAboutNeighbor(const Position& position, Side side) {
    if (Block* block = getBlockAt(position)) {
        block->onNeighborUpdated(*this, position, side);
        return;
    }
    // Its chunk is loading now: the block hears of it once it is there.
    ScheduledSignal signal{position.x, position.y, position.z, Block::createNeighborUpdatedSignalCode(side)};
    if (!pendingIndex.insert({worldTime + 1, signal}).second) return;
    pendingSignals[worldTime + 1].push_back(signal);
    countPending(signal);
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

// Saving ----------------------------------------------------------------------------

void LocalWorld::saveDynamicState() {
    stageHostState();
    saveMachineTable();
    saveMachines();
    encodeDynamicState(planner.newFile("dynamic.dat"), worldTime, getTimeOfDay(), pendingSignals);
    beltManager.save();
}

void LocalWorld::commitPlan() {
    if (saveInProgress.load()) return;
    if (platform::steadyMillis() - lastSaveTicks.load() <= saveIntervalMs) return;
    saveDynamicState();
    // The chunks are encoded on the worker: the step only hands them over.
    // One that is edited before the worker reaches it is encoded first by
    // its edit, so the save holds every chunk as it is now.
    currentSaveRound()->handedOver = true;
    auto chunks = std::make_shared<std::vector<std::shared_ptr<Chunk>>>(std::move(chunksToSave));
    chunksToSave.clear();
    saveInProgress.exchange(true);
    ++savesStarted;
    uint64_t generation = planner.getCurrentGeneration();
    DataUpdatePlanner::Plan plan = planner.unpack();
    dispatchTask<GenericAsyncTask>(
        [this, plan, chunks, generation] {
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
    // Unfinished wiring rebuilds are given up with the chunks they hold: a
    // state being rebuilt is not saved, and the next opening rebuilds it.
    {
        std::lock_guard<std::mutex> guard(rebuildLock);
        closedForRebuilds = true;
        queuedRebuilds.clear();
        wiringRebuilds.clear();
    }
    saveDynamicState();
    saveChunks();
    machines.clear();
    machineIndex.clear();
    ++machineChanges;
    entities.clear();
    chunkInterestedEntities.clear();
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
    // A time of day outside the day is reduced into it (the same time of
    // day): the clock's step adds one to it.
    timeOfDay = static_cast<int>((int64_t(timeOfDay) % 86400 + 86400) % 86400);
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

void LocalWorld::processCommand(Player& player, const std::string& line) {
    Log::info(formatString("[$+] /$+", player.getName(), Log::excerpt(line)));
    std::vector<std::string> words = Parse::tokenize(line);
    if (words.empty()) return;
    player.writeChat("/" + line, ChatColor::cmdEcho);
    auto found = chatCommands.find(words[0]);
    if (found != chatCommands.end()) {
        found->second->execute(player, words);
        return;
    }
    player.writeChat(formatString("Unknown command '$+'", words[0]), ChatColor::error);
    Log::error(formatString("[$+] Unknown command `$+'", player.getName(), Log::excerpt(words[0])));
}

void LocalWorld::crashOnDuplicateCommand(const std::string& name) {
    crash(formatString("Duplicate command '$+' registered.", name));
}

void LocalWorld::registerGenericCommands() {
    registerChatCommand<TpCommand>("tp");
    registerChatCommand<TimeCommand>("time", *this);
    registerChatCommand<SetCommand>("set");
    registerChatCommand<GiveMeCommand>("giveme");
    registerChatCommand<NoclipCommand>("noclip");
    registerChatCommand<SetFoodCommand>("setfood");
    registerChatCommand<CompDumpCommand>("compdump", *this);
    registerChatCommand<HelpCommand>("help", *this);
}

void LocalWorld::registerAdministrationCommands(IServerAdministration& server) {
    registerChatCommand<ApproveCommand>("approve");
    registerChatCommand<KickCommand>("kick", server);
    registerChatCommand<GrantCommand>("grant", server);
    registerChatCommand<RevokeCommand>("revoke", server);
    registerChatCommand<BanCommand>("ban", server);
    registerChatCommand<UnbanCommand>("unban", server);
}

// Diagnostics -------------------------------------------------------------------

void LocalWorld::writeBlockDebugInfo(std::ostream& out, const Position& position) {
    std::shared_ptr<Chunk> chunk = getChunk(position);
    if (!chunk || !chunk->isReady()) {
        out << "Anchor: chunk not loaded\n";
    } else {
        std::optional<Position> anchor = chunk->getAnchor(
            {static_cast<int>(position.x) & 15, static_cast<int>(position.y) & 15, static_cast<int>(position.z) & 15});
        out << "Anchor: " << (anchor ? formatString("$+", *anchor) : std::string("NONE")) << '\n';
    }
    out << "Pending signals:\n";
    const std::ios_base::fmtflags flags = out.flags();
    for (const auto& [tick, signals] : pendingSignals)
        for (const ScheduledSignal& signal : signals)
            if (signal.x == position.x && signal.y == position.y && signal.z == position.z)
                out << "0x" << std::hex << std::setw(8) << signal.key << std::dec << "   "
                    << static_cast<int64_t>(tick - worldTime) << '\n';
    out.flags(flags);
}

void LocalWorld::writeDebugStats(std::ostream& out) {
    out << "Completed world saves: " << store.getLastFinishedGeneration() << '\n';
    out << "Last world write time: " << store.getLastWriteTimeUS() << "us\n";
}

void LocalWorld::onPlayerUpdateBegins(Player& player) {
    World::onPlayerUpdateBegins(player);
    player.updateDiggingState(*this);
    // Below z = -128.
    if (player.getPosition().z.getRaw() + (1LL << 39) < 0) player.achieve("main:DiggingDeeper", 4);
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

// Machines --------------------------------------------------------------------------

size_t LocalWorld::PositionHash::operator()(const glm::ivec3& p) const {
    uint64_t h = (uint64_t(uint32_t(p.x)) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(uint32_t(p.y)) * 0xC2B2AE3D27D4EB4Full) ^
                 (uint64_t(uint32_t(p.z)) * 0x165667B19E3779F9ull);
    return static_cast<size_t>(h ^ (h >> 31));
}

void LocalWorld::encodeMachineTable(std::vector<uint8_t>& out, const std::vector<MachineTableEntry>& table) {
    serializeInto(out, table);
}

std::vector<LocalWorld::MachineTableEntry> LocalWorld::decodeMachineTable(const std::vector<uint8_t>& bytes,
                                                                         bool& damaged) {
    std::vector<MachineTableEntry> table;
    uint32_t count = 0;
    damaged = deserialize(bytes.data(), bytes.size(), count) == 0;
    if (damaged) return table;
    size_t at = 4;
    // The count is only believed as far as the bytes reach.
    while (table.size() < count) {
        MachineTableEntry entry;
        size_t used = deserialize(bytes.data() + at, bytes.size() - at, entry);
        if (used == 0) {
            damaged = true;
            break;
        }
        table.push_back(entry);
        at += used;
    }
    return table;
}

void LocalWorld::loadMachines() {
    std::vector<uint8_t> bytes;
    bool present = planner.read("machtab.dat", store, bytes);
    bool damaged = false;
    std::vector<MachineTableEntry> table;
    if (present) table = decodeMachineTable(bytes, damaged);
    if (damaged) {
        Log::error(formatString("The machine table \"machtab.dat\" is damaged; $+ machines read from it, the rest are "
                                "dropped.",
                                table.size()));
        machineTableChanged = true;
    }
    if (!present) {
        // A new world has none; a world with machine state entries had one.
        std::vector<std::string> names = store.getAllFiles();
        bool hadMachines = std::any_of(names.begin(), names.end(), [](const std::string& name) {
            return name.rfind("wgrid/", 0) == 0 && name.find("/mach_") != std::string::npos;
        });
        if (hadMachines) {
            Log::error("The machine table \"machtab.dat\" is missing; the world's machines are dropped.");
            machineTableChanged = true;
        }
    }
    for (const MachineTableEntry& entry : table) {
        Position position(entry.x, entry.y, entry.z);
        Block& block = getBlockById(entry.blockId);
        auto* machineBlock = dynamic_cast<IMachineBlock*>(&block);
        if (!machineBlock) {
            Log::error(formatString("The machine table names the block $+ (\"$+\") at $+, which makes no machine; the "
                                    "entry is dropped.",
                                    entry.blockId, block.getName(), position));
            machineTableChanged = true;
            continue;
        }
        if (getMachine(position)) {
            Log::error(formatString("The machine table names $+ twice; the second entry is dropped.", position));
            machineTableChanged = true;
            continue;
        }
        std::shared_ptr<Machine> machine = machineBlock->initMachine(*this, position);
        machine->setBlockId(entry.blockId);
        bytes.clear();
        planner.read(machine->getStateFilePath(), store, bytes);
        machine->deserializeMachineFile(bytes.data(), bytes.size());
        machineIndex[glm::ivec3(entry.x, entry.y, entry.z)] = machines.size();
        machines.push_back(std::move(machine));
        ++machineChanges;
    }
}

std::shared_ptr<Machine> LocalWorld::createMachine(const Position& position, int blockId) {
    auto* machineBlock = dynamic_cast<IMachineBlock*>(&getBlockById(blockId));
    if (!machineBlock) return nullptr;
    removeMachine(position);
    std::shared_ptr<Machine> machine = machineBlock->initMachine(*this, position);
    machine->setBlockId(blockId);
    machineIndex[glm::ivec3(position.x, position.y, position.z)] = machines.size();
    machines.push_back(machine);
    machineTableChanged = true;
    ++machineChanges;
    return machine;
}

bool LocalWorld::removeMachine(const Position& position) {
    auto found = machineIndex.find(glm::ivec3(position.x, position.y, position.z));
    if (found == machineIndex.end()) return false;
    size_t index = found->second;
    std::shared_ptr<Machine> machine = machines[index];
    machine->onRemoving();
    machineIndex.erase(found);
    if (index + 1 != machines.size()) {
        machines[index] = std::move(machines.back());
        const Position& moved = machines[index]->getPosition();
        machineIndex[glm::ivec3(moved.x, moved.y, moved.z)] = index;
    }
    machines.pop_back();
    if (passRunning) removedDuringPass.push_back(machine);
    planner.newFile(machine->getStateFilePath());
    machineTableChanged = true;
    ++machineChanges;
    return true;
}

void LocalWorld::updateMachines() {
    // Machines made during the pass start next step; those removed still run
    // (removal keeps them alive until the pass ends).
    // The list holds while no machine was made or removed since it was made.
    if (machinePassChanges != machineChanges) {
        machinePass.clear();
        machinePass.reserve(machines.size());
        for (const std::shared_ptr<Machine>& machine : machines) machinePass.push_back(machine.get());
        machinePassChanges = machineChanges;
    }
    passRunning = true;
    // The machines lie all over the heap: the next ones are fetched while
    // one steps, and their components once the machine is near.
    // The lists some kinds' components hold follow nearer still.
    constexpr size_t ahead = 8;
    constexpr size_t near = 4;
    constexpr size_t nearer = 2;
    size_t count = machinePass.size();
    for (size_t k = 0; k < count && k < ahead; ++k) machinePass[k]->prefetchStep();
    for (size_t k = 0; k < count && k < near; ++k) machinePass[k]->prefetchComponents();
    for (size_t k = 0; k < count && k < nearer; ++k)
        if (machinePass[k]->prefetchesHeld()) machinePass[k]->prefetchHeld();
    for (size_t k = 0; k < count; ++k) {
        if (k + ahead < count) machinePass[k + ahead]->prefetchStep();
        if (k + near < count) machinePass[k + near]->prefetchComponents();
        if (k + nearer < count && machinePass[k + nearer]->prefetchesHeld()) machinePass[k + nearer]->prefetchHeld();
        machinePass[k]->updateAll();
    }
    passRunning = false;
    removedDuringPass.clear();
}

void LocalWorld::saveMachineTable() {
    if (!machineTableChanged) return;
    machineTableChanged = false;
    std::vector<MachineTableEntry> table;
    table.reserve(machines.size());
    for (const std::shared_ptr<Machine>& machine : machines) {
        const Position& at = machine->getPosition();
        table.push_back({machine->getBlockId(), at.x, at.y, at.z});
    }
    encodeMachineTable(planner.newFile("machtab.dat"), table);
}

void LocalWorld::saveMachines() {
    for (const std::shared_ptr<Machine>& machine : machines)
        machine->serializeMachineFile(planner.newFile(machine->getStateFilePath()));
}

size_t LocalWorld::dropDanglingMonitors(Chunk& chunk) {
    std::vector<glm::ivec3>& monitors = chunk.getMonitors();
    size_t before = monitors.size();
    std::erase_if(monitors, [&](const glm::ivec3& watcher) {
        auto found = machineIndex.find(watcher);
        if (found == machineIndex.end()) {
            Log::error(formatString("The chunk at $+ was watched by $+, where no machine stands; the watch is dropped.",
                                    chunk.getPosition(), Position(watcher.x, watcher.y, watcher.z)));
            return true;
        }
        // Changes and breaks in the chunk are put to the watcher's chunk monitor.
        if (machines[found->second]->hasComponent<ChunkMonitorComponent>()) return false;
        Log::error(formatString("The chunk at $+ was watched by the machine at $+, which watches no chunks; the watch "
                                "is dropped.",
                                chunk.getPosition(), Position(watcher.x, watcher.y, watcher.z)));
        return true;
    });
    size_t dropped = before - monitors.size();
    if (dropped != 0) markNeedsSaving(chunk.shared_from_this());
    return dropped;
}

void LocalWorld::dropDanglingMonitorsOfLoadedChunks() {
    std::vector<std::weak_ptr<Chunk>> loaded;
    {
        std::lock_guard<std::mutex> guard(loadedMonitorLock);
        loaded.swap(loadedWithMonitors);
    }
    for (const std::weak_ptr<Chunk>& weak : loaded)
        if (std::shared_ptr<Chunk> chunk = weak.lock()) dropDanglingMonitors(*chunk);
}
