#pragma once
// The authoritative world, base of the world hosts. It opens a world file,
// loads its chunks and grid-node components on the worker pool, and advances
// in 16 ms steps: scheduled block signals, entities, the components of the
// marked grid nodes, chunk purging, the clocks, and a background save at
// most every two seconds whose commit runs on the pool. It spawns the
// entities, numbering them, and carries out the players' interaction,
// digging and throwing.
//
// "dynamic.dat": world time (u64), time of day (i32), then the pending
// signals: a u32 count of due ticks, each tick (u64) with a u32 count of its
// signals in scheduling order, each x, y, z (i32) and key (u32).
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "World/BeltManager.h"
#include "World/World.h"
#include "entities/Entity.h"
#include "entities/IChunkInterestedEntity.h"
#include "core/ValueCodecs.h"
#include "serial/SerialRecord.h"
#include "storage/AtomicDataStore.h"
#include "storage/DataUpdatePlanner.h"
#include "worldgen/WorldGenerator.h"

class ChatCommand;
class IServerAdministration;
class Machine;
class Player;
struct ChunkSaveRound;

class LocalWorld : public World {
public:
    // A key to be delivered to the block at a position.
    struct ScheduledSignal {
        cint<int> x = 0, y = 0, z = 0;
        uint32_t key = 0;
        SERIAL_FIELDS(x, y, z, key)
        friend bool operator==(const ScheduledSignal&, const ScheduledSignal&) = default;
    };
    using PendingSignals = std::map<uint64_t, std::vector<ScheduledSignal>>;
    // One machine of "machtab.dat": its block's id in this world's table and
    // its position.
    struct MachineTableEntry {
        int32_t blockId = 0;
        cint<int> x = 0, y = 0, z = 0;
        SERIAL_FIELDS(blockId, x, y, z)
    };

    // The least time between the end of one background save and the start of
    // the next, in milliseconds of the project clock.
    static constexpr uint64_t saveIntervalMs = 2000;
    // The longest delay of a scheduled signal: seven days of steps.
    static constexpr int maxSignalDelay = 604800;
    // Every so many steps (10 s) the generator drops what it kept for chunks
    // and nobody asked for since the round before, and, when that or purged
    // chunks freed memory, the free pages go back to the system.
    static constexpr uint64_t generatorCacheRoundSteps = 625;

    // Opens the world file at the path. A failure leaves a world whose fatal
    // error tells why and whose steps do nothing.
    explicit LocalWorld(const std::string& path);
    ~LocalWorld() override;

    AtomicDataStore& getStore() { return store; }
    DataUpdatePlanner& getPlanner() { return planner; }
    WorldGenerator& getGenerator() { return *generator; }
    bool areCheatsEnabled() const { return cheatsEnabled; }

    // One 16 ms step.
    void update() override;
    // Once per drawn frame or server loop pass: gathers the chunk interests
    // of the registered entities into a new priority context for the
    // workers, dropping entities that left the world; the queued jobs are
    // re-ranked when an interest changed.
    void fastUpdate() override;
    // Stages everything and commits it once every worker has passed its
    // current jobs. Wiring rebuilds still running are given up and let go
    // of their chunks.
    void close() override;
    uint64_t getWorldTime() const override { return worldTime; }

    // Hands a ChunkLoadTask (with the chunk window, if any) to the pool.
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override;
    // Hands the pool a job (deadline 0, class 2) that loads the node's
    // components (unless the world is closing) and marks the node loaded.
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) override;
    // Not while the chunk has unsaved changes or its last save is not yet on disk.
    bool canPurgeChunk(Chunk& chunk) override;
    // A chunk finished loading; on the load job's worker thread, or on the
    // world thread for loads that ended before an opened world's first step.
    virtual void onChunkLoaded(std::shared_ptr<Chunk> chunk);
    // The load job's report that the chunk is loaded. A world opened from a
    // file starts loads (its machines' chunks) while the host's constructor
    // is still to run: until the world's first step or pass, which comes
    // after any constructor, the chunks are kept and handed to onChunkLoaded
    // then.
    void chunkLoaded(std::shared_ptr<Chunk> chunk);
    // Held by every pool job that uses the world, from its dispatch until
    // the job is destroyed, run or dropped: the world waits for all of them
    // before it goes.
    std::shared_ptr<const void> holdForJob();
    // Chunk loads handed to the pool and not yet run or dropped.
    size_t getPendingChunkLoads() const { return pendingChunkLoads.load(std::memory_order_relaxed); }

    // Queues the node's components for the next step's update, level by level.
    void markNodeForUpdate(std::shared_ptr<WorldGridNode> node);
    // A component state for the plan, written at the next save (background
    // or final) instead of now: `write` appends the bytes of the state as it
    // was when deferred. A later state of the same entry replaces an earlier
    // one, as a later write would.
    using StateWriter = std::function<void(std::vector<uint8_t>&)>;
    void deferComponentState(const std::string& fileName, StateWriter write);
    // Writes the deferred states into the plan; done by every save before it
    // hands the plan over.
    void writeDeferredStates();
    size_t getDeferredStateCount() const { return deferredStates.size(); }
    // Wiring states that did not read, being rebuilt from the world: their
    // count, for diagnostics and tests.
    size_t getWiringRebuildCount();
    // Queues the chunk for the next save.
    void markNeedsSaving(std::shared_ptr<Chunk> chunk);
    // Stages every queued chunk into the plan here and now (closing). A
    // background save hands the queued chunks to its worker instead.
    void saveChunks();

    // Scheduled signals. A delay outside 1 to 604800 steps is a caller
    // error that ends the process. A signal already due at the same tick
    // for the same position and key is not scheduled twice.
    void sendSignal(const Position& position, uint32_t key, int ticks);
    // Drops the position's signals, except those due in this step.
    void cancelSignals(const Position& position);
    const PendingSignals& getPendingSignals() const { return pendingSignals; }

    // Whether a background save's commit is running.
    bool isSaveInProgress() const { return saveInProgress.load(); }
    // Saves staged so far (background and final), for diagnostics.
    uint64_t getSavesStarted() const { return savesStarted; }

    // "dynamic.dat" of the clocks and signals, and its reading: each part
    // only when the one before it read; what does not read keeps its value
    // (signals read before a damaged one are kept). A time of day read
    // outside 0 to 86399 is reduced into the day. Returns how many of the
    // three parts read whole.
    static void encodeDynamicState(std::vector<uint8_t>& out, uint64_t worldTime, int timeOfDay,
                                   const PendingSignals& signals);
    static int decodeDynamicState(const std::vector<uint8_t>& bytes, uint64_t& worldTime, int& timeOfDay,
                                  PendingSignals& signals);

    // Entities and player actions.
    bool isLocal() const override { return true; }
    // Ids count up from 1 for every construction of the world.
    uint64_t allocEntityId() { return nextEntityId.fetch_add(1); }
    // Makes a T from the world, a new id and the arguments, files it in the
    // entity table and tells the clients. A kind that says so (the drill
    // head) is asked for its chunk interests from then on.
    template <typename T, typename... Args>
    std::shared_ptr<T> spawn(Args&&... args) {
        uint64_t id = allocEntityId();
        std::shared_ptr<T> entity = std::make_shared<T>(*this, id, std::forward<Args>(args)...);
        entities[id] = entity;
        sendCreateEntityMessageToClients(entity);
        if constexpr (requires { T::registersInterestOnSpawn; }) registerChunkInterestedEntity(entity);
        return entity;
    }
    // Nothing when the id is not in the table.
    void despawnEntity(uint64_t id) { entities.erase(id); }
    // Throws one item of the player's selected stack ahead of its eye.
    void dropItem(Player& player);
    // A chat command line (without its slash) typed by the player: logged,
    // echoed to the player and run by the command its first word names
    // (letter case counts). Every host runs its players' commands here, on
    // the world's thread; the permissions tested are those the host gave
    // the player.
    void processCommand(Player& player, const std::string& line);
    // The commands by name.
    using ChatCommands = std::unordered_map<std::string, std::shared_ptr<ChatCommand>>;
    const ChatCommands& getChatCommands() const { return chatCommands; }
    // The anchor of one position (known while its chunk is loaded) and its
    // pending signals; and the save counters.
    void writeBlockDebugInfo(std::ostream& out, const Position& position) override;
    void writeDebugStats(std::ostream& out) override;
    // Interaction (code 0) and throwing (code 7); other codes are ignored.
    void onPlayerMessage(Player& player, const void* data, uint64_t size) override;
    // Digging, and the depth achievement.
    void onPlayerUpdateBegins(Player& player) override;

    // Block changes. Each does nothing while the position's chunk is not
    // ready (the setters answer false); asking starts the chunk's load.
    //
    // Puts the block there and runs the whole change even when id and meta
    // are those already there: the old block's removal, its machine's
    // removal and the new one's creation, the host's report, the position's
    // later signals cancelled, the chunk's monitors told, with `notify` the
    // new block's placement and the neighbours, and the chunk queued for saving.
    bool setBlockAt(const Position& position, int blockId, uint8_t meta, bool notify);
    // By name; a name not in the world's table throws std::out_of_range.
    bool setBlockAt(const Position& position, const std::string& name, uint8_t meta, bool notify);
    // Only the meta, when it differs: no handler, signal or monitor is involved.
    // `writer`: the machine writing its own cell, when it is one.
    bool setBlockMeta(const Position& position, uint8_t meta, bool notify, Machine* writer = nullptr);
    // Replaces the block with air and drops its harvest as item entities at
    // the block's centre.
    virtual void breakBlock(const Position& position, bool notify);
    // Whether the block may be broken now: its chunk is ready and every
    // machine watching the chunk is ready and allows it.
    virtual bool canBreak(const Position& position);
    // Tells the six neighbours that the block at the position changed. A
    // neighbour whose chunk is not ready gets the neighbour signal in the
    // next step instead.
    void notifyNeighborsOf(const Position& position);
    // Tells the block at the position that its neighbour on that face changed.
    void notifyAboutNeighbor(const Position& position, Side side);

    // Machines -----------------------------------------------------------------
    // Every machine, in the order of the machine table, then of creation.
    const std::vector<std::shared_ptr<Machine>>& getMachines() const { return machines; }
    // The machine standing at the position, or empty.
    std::shared_ptr<Machine> getMachine(const Position& position) const;
    std::shared_ptr<Machine> findMachine(const Position& position) const { return getMachine(position); }
    // The machine owning the position: the one its multi-block anchor names,
    // else the one standing there; empty while the chunk is not ready.
    std::shared_ptr<Machine> getMachineForPart(const Position& position);
    // Whether a machine was created or removed since the last save.
    bool hasMachineTableChanged() const { return machineTableChanged; }
    // Counts every creation and removal of a machine: an answer of
    // getMachine kept together with this count holds while it stays.
    uint64_t getMachineChanges() const { return machineChanges; }
    // Makes the machine of a machine block put at the position and appends
    // it; null, and nothing made, when the block type makes no machine. A
    // machine already there is removed first.
    std::shared_ptr<Machine> createMachine(const Position& position, int blockId);
    // The machine at the position is told it is going, leaves the list (the
    // last one takes its place) and its state entry is staged empty. False
    // when there is none.
    bool removeMachine(const Position& position);
    // Whether every machine has once been ready at the start of a step.
    bool areMachinesReady() const { return machinesReady; }
    // Stages every machine's state entry.
    void saveMachines();
    // Takes every listed watcher that is not a machine of this world, or a
    // machine without a chunk monitor, off the chunk's list, logging each;
    // the number taken off.
    size_t dropDanglingMonitors(Chunk& chunk);
    // The same for every chunk that finished loading since the last call.
    void dropDanglingMonitorsOfLoadedChunks();
    // "machtab.dat": u32 count, then per machine its block id and x, y, z
    // (i32 each). Reading takes the whole entries present, at most as many
    // as the count says; `damaged` tells whether anything did not read.
    static void encodeMachineTable(std::vector<uint8_t>& out, const std::vector<MachineTableEntry>& table);
    static std::vector<MachineTableEntry> decodeMachineTable(const std::vector<uint8_t>& bytes, bool& damaged);

    // Belts. Ids count up from 0 for every construction of the world.
    uint64_t allocBeltId() { return nextBeltId.fetch_add(1); }
    BeltManager& getBeltManager() { return beltManager; }
    // A belt changed (running: a motor drove it in this step): its view takes
    // the copy unless the clients can work the change out themselves, and
    // the host hears of it.
    void onBeltUpdated(const Belt& belt, bool running);
    void onBeltRemoved(uint64_t beltId);
    // For the hosts, which send the view or its removal to their players;
    // called with the belt-view lock held.
    virtual void onBeltViewUpdated(const BeltView&) {}
    virtual void onBeltViewRemoved(uint64_t) {}

    // Entities asked once per frame which chunks they want loaded.
    void registerChunkInterestedEntity(std::shared_ptr<IChunkInterestedEntity> entity);
    const std::vector<std::weak_ptr<IChunkInterestedEntity>>& getChunkInterestedEntities() const {
        return chunkInterestedEntities;
    }

protected:
    // For worlds of the tests' own that set the store and generator themselves.
    LocalWorld();
    // Opens the world at the path through another file layer (the crash
    // tests' simulated disk); null for the ordinary files.
    LocalWorld(const std::string& path, std::unique_ptr<StoreFile> file);
    // Commits one plan as the generation; the names the store refused. On a
    // pool worker.
    virtual std::vector<std::string> commitFiles(const DataUpdatePlanner::Files& files, uint64_t generation);

    friend class ChunkLoadTask;
    std::atomic<size_t> pendingChunkLoads{0};
    std::atomic<uint64_t> nextEntityId{1};
    std::atomic<uint64_t> nextBeltId{0};
    std::vector<std::weak_ptr<IChunkInterestedEntity>> chunkInterestedEntities;
    bool interestsChanged = false;

    std::unique_ptr<WorldGenerator> generator;
    AtomicDataStore store;
    DataUpdatePlanner planner;

    // A command under its name; a name registered twice ends the process.
    template <typename T, typename... Args>
    void registerChatCommand(const std::string& name, Args&&... args) {
        if (chatCommands.count(name)) crashOnDuplicateCommand(name);
        chatCommands.emplace(name, std::make_shared<T>(std::forward<Args>(args)...));
    }
    // The dedicated server's six administration commands, after the generic
    // ones; `server` carries them out.
    void registerAdministrationCommands(IServerAdministration& server);
    // Stages what the host keeps in the world besides the world itself (its
    // players' records) at the start of every save, background or final, so
    // that each commit carries the latest copy.
    virtual void stageHostState() {}

    // Recreates the machines of the machine table, repairing what does not
    // name a machine. Run by the opening constructor; worlds of the tests'
    // own call it once their store and block table are set.
    void loadMachines();
    // Reads an entry that the world loads as it opens. Stored contents that do not read make the world's fatal error, naming
    // the entry; a damaged name in its place counts as absent (the opening
    // has logged it).
    AtomicDataStore::Entry readOpeningEntry(const std::string& name, std::vector<uint8_t>& bytes);
    // Loads "dynamic.dat" and "belts.dat", saying what the world does
    // without what does not read; `fresh`: the file holds nothing but the
    // world header, so neither is expected yet.
    void loadDynamicState(bool fresh);

private:
    [[noreturn]] static void crashOnDuplicateCommand(const std::string& name);
    // The eight commands of every local world.
    void registerGenericCommands();
    ChatCommands chatCommands;

    // The machine side of a block change: the old block's machine goes, the
    // new block's machine comes.
    void replaceMachine(const Position& position, bool oldMakesMachine, int newId);
    // Tells the machines watching the chunk of a change in it.
    void informMonitors(Chunk& chunk, const Position& position, Block& oldBlock, uint8_t oldMeta, Block& newBlock,
                        uint8_t newMeta);
    // Whether every machine watching the chunk is ready and allows breaking.
    bool monitorsAllowBreaking(Chunk& chunk, const Position& position);
    // Removes the machine standing at the position and stages its state
    // entry empty; none there is logged.
    void deleteMachineState(const Position& position);
    // Stages "machtab.dat" when a machine was created or removed since.
    void saveMachineTable();
    // The machine standing at the position, or null.
    Machine* machineAt(const Position& position) const;
    void updateMachines();
    struct PositionHash {
        size_t operator()(const glm::ivec3& p) const;
    };
    // The machine table's order; removing one moves the last into its place.
    std::vector<std::shared_ptr<Machine>> machines;
    std::unordered_map<glm::ivec3, size_t, PositionHash> machineIndex;
    // The machines of the step's pass, and those removed during it.
    std::vector<Machine*> machinePass;
    // The machine changes the pass list was made at.
    uint64_t machinePassChanges = ~uint64_t{0};
    std::vector<std::shared_ptr<Machine>> removedDuringPass;
    bool passRunning = false;
    bool machinesReady = false;
    uint64_t stepsSinceCacheRound = 0;
    int loadedAtCacheRound = 0;
    bool machineTableChanged = false;
    uint64_t machineChanges = 0;
    // Opens the chunk-load reports on the first step or pass, handing over
    // those kept until then.
    void openLoadReports();
    std::atomic<bool> loadReportsOpen{true};
    std::mutex loadReportLock;
    std::vector<std::shared_ptr<Chunk>> loadsBeforeOpening;
    // Chunks loaded on the workers whose watcher lists the world thread has
    // not yet checked.
    std::mutex loadedMonitorLock;
    std::vector<std::weak_ptr<Chunk>> loadedWithMonitors;

    // A node whose wiring state did not read: the lists of its children are
    // refilled from the machines' registered ports at once and from the
    // network cells of every stored chunk below it, a few chunks held at a
    // time, each rerouted from its leaf up as it comes ready.
    struct WiringRebuild {
        std::shared_ptr<WorldGridNode> node;
        std::vector<Position> chunks;
        size_t next = 0;
        std::vector<ChunkHandle> held;
        bool machinesRestored = false;
    };
    // On the load job's worker: the stored chunks below the node.
    void queueWiringRebuild(std::shared_ptr<WorldGridNode> node);
    void advanceWiringRebuilds();
    void restoreMachinePorts(WorldGridNode& node);
    std::mutex rebuildLock;
    // Set by close: a node loading meanwhile queues no rebuild.
    bool closedForRebuilds = false;
    std::vector<WiringRebuild> queuedRebuilds;
    std::vector<WiringRebuild> wiringRebuilds;

    void dispatchSignals();
    void updateEntities();
    void updateNodes();
    void updateClocks();
    // Stages the machine table, machine states, "dynamic.dat" and "belts.dat".
    void saveDynamicState();
    void commitPlan();
    // Whether a signal is pending at the tick, without walking the tick's list.
    struct PendingKey {
        uint64_t tick;
        ScheduledSignal signal;
        friend bool operator==(const PendingKey&, const PendingKey&) = default;
    };
    struct PendingKeyHash {
        size_t operator()(const PendingKey& k) const;
    };
    void indexPendingSignals();
    // Runs the commit and hands its outcome to the world thread.
    void runCommit(const DataUpdatePlanner::Files& files, uint64_t generation);
    // Takes the finished commits' outcome: chunks whose entries were refused
    // are queued for saving again (or, after the final commit, reported
    // lost), and their generations count as saved.
    void absorbCommits();

    bool cheatsEnabled = false;
    uint64_t worldTime = 0;
    PendingSignals pendingSignals;
    std::unordered_set<PendingKey, PendingKeyHash> pendingIndex;
    // How many of the lists' entries name each cell (cells with none have no
    // entry), so that cancelling at a cell without signals walks nothing.
    std::unordered_map<glm::ivec3, uint32_t, PositionHash> pendingCells;
    void countPending(const ScheduledSignal& signal) { ++pendingCells[glm::ivec3(signal.x, signal.y, signal.z)]; }
    void uncountPending(const ScheduledSignal& signal);
    std::atomic<bool> saveInProgress{false};
    // Project clock at construction and at the end of every background save;
    // the full 64-bit count, so that the test holds however long the process runs.
    std::atomic<uint64_t> lastSaveTicks{0};
    uint64_t savesStarted = 0;
    // Finished commits, from the worker that ran them to the world thread.
    std::mutex commitLock;
    std::vector<std::string> refusedNames;
    uint64_t committedGeneration = 0;
    // The newest generation whose outcome the world thread has taken.
    uint64_t acceptedGeneration = 0;
    // The final commit's generation, once closing.
    uint64_t finalGeneration = 0;
    std::vector<std::shared_ptr<Chunk>> chunksToSave;
    // The round of the plan's current generation that queued chunks join.
    std::shared_ptr<ChunkSaveRound> saveRound;
    std::shared_ptr<ChunkSaveRound> currentSaveRound();
    std::array<std::vector<std::shared_ptr<WorldGridNode>>, 8> nodesToUpdate;
    std::map<std::string, StateWriter> deferredStates;
    BeltManager beltManager{*this};
    // The jobs holding the world (holdForJob). Shared with the holds, so that
    // the last one can still signal after the world has stopped waiting.
    struct JobCount {
        std::mutex lock;
        std::condition_variable none;
        uint64_t held = 0;
    };
    std::shared_ptr<JobCount> jobs = std::make_shared<JobCount>();
};
