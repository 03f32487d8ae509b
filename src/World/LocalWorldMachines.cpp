/*
 * Keeps the world's machines in a dense list, with an index from position to list slot that
 * loading, creation and removal update along with it. The file "machtab.dat" says which machine
 * stands where, and each machine's state has an entry of its own, so loading reads the table first
 * and the states after it. machineTableChanged makes the next table save write, and machineChanges
 * tells updateMachines that its list of raw pointers is out of date. The last methods check the
 * monitor lists of loaded chunks against the index.
 */
#include "World/LocalWorld.h"

#include <algorithm>
#include <utility>

#include "World/Chunk.h"
#include "blocks/Block.h"
#include "blocks/kinds/IMachineBlock.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "machines/Machine.h"
#include "machines/components/ChunkMonitorComponent.h"
#include "serial/SerialContainers.h"

// Machines --------------------------------------------------------------------------

size_t LocalWorld::PositionHash::operator()(const glm::ivec3& p) const {
    // Going through uint32_t stops a negative coordinate from being sign-extended: -1 enters as
    // 0xFFFFFFFF. Each axis has its own odd multiplier, so that swapping coordinates changes the
    // hash.
    uint64_t h = (uint64_t(uint32_t(p.x)) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(uint32_t(p.y)) * 0xC2B2AE3D27D4EB4Full) ^
                 (uint64_t(uint32_t(p.z)) * 0x165667B19E3779F9ull);
    // Folds the upper bits into the lower ones, which matter most where a table picks its bucket
    // from the low bits.
    return static_cast<size_t>(h ^ (h >> 31));
}

void LocalWorld::encodeMachineTable(std::vector<uint8_t>& out, const std::vector<MachineTableEntry>& table) {
    serializeInto(out, table);
}

// Reads by hand what encodeMachineTable writes, a 32-bit count and then the entries, so that a
// table cut short still gives the entries before the break. A count of 5 with bytes for only 3
// entries returns those 3 and sets damaged. Bytes after the last counted entry are ignored.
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
    bool present = readOpeningEntry("machtab.dat", bytes) == AtomicDataStore::Entry::Found;
    // Checked before present is used, so that a failed read is not taken for a missing table.
    if (!fatalError.empty()) return;
    bool damaged = false;
    std::vector<MachineTableEntry> table;
    if (present) table = decodeMachineTable(bytes, damaged);
    if (damaged) {
        Log::error(formatString("The machine table \"machtab.dat\" is damaged; $+ machines read from it, the rest are "
                                "dropped.",
                                table.size()));
        // Marks the table for writing, so that the next save replaces the damaged one with what
        // could be read.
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
        // The buffer is shared by all the reads: without clearing it, a machine whose entry is not
        // found could be given the previous machine's state.
        bytes.clear();
        readOpeningEntry(machine->getStateFilePath(), bytes);
        if (!fatalError.empty()) return;
        machine->deserializeMachineFile(bytes.data(), bytes.size());
        // The size before the push is the slot the machine is about to take.
        machineIndex[glm::ivec3(entry.x, entry.y, entry.z)] = machines.size();
        machines.push_back(std::move(machine));
        ++machineChanges;
    }
}

std::shared_ptr<Machine> LocalWorld::createMachine(const Position& position, int blockId) {
    auto* machineBlock = dynamic_cast<IMachineBlock*>(&getBlockById(blockId));
    if (!machineBlock) return nullptr;
    // Whatever machine stands here goes first. Removal shortens the list, so a slot number taken
    // from machines.size() before it would be one too high.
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
    // This copy keeps the machine alive to the end of the method, after the list has let go of it.
    std::shared_ptr<Machine> machine = machines[index];
    // Runs while the index still finds the machine at its position.
    machine->onRemoving();
    machineIndex.erase(found);
    // The last machine fills the gap, so no other slot shifts: with 5 machines, removing slot 1
    // moves slot 4 there and points its index entry at 1. List order is therefore not kept.
    if (index + 1 != machines.size()) {
        machines[index] = std::move(machines.back());
        const Position& moved = machines[index]->getPosition();
        machineIndex[glm::ivec3(moved.x, moved.y, moved.z)] = index;
    }
    machines.pop_back();
    // The running pass holds raw pointers and may not have reached this machine yet.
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
    // From here on removeMachine parks what it removes. The loops walk machinePass and not
    // machines, because a removal reorders the latter and would make the pass skip or repeat
    // machines.
    passRunning = true;
    // The machines lie all over the heap: the next ones are fetched while
    // one steps, and their components once the machine is near.
    // The lists some kinds' components hold follow nearer still.
    constexpr size_t ahead = 8;
    constexpr size_t near = 4;
    constexpr size_t nearer = 2;
    size_t count = machinePass.size();
    // These three loops fetch the first machines, which the look-ahead in the main loop does not
    // reach: at k = 0 it already asks for machines 8, 4 and 2.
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
    // Cleared before writing; a machine made or removed later sets it again for the next save.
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
    // States have no change flag like the table's: each call writes one for every machine in the
    // list.
    for (const std::shared_ptr<Machine>& machine : machines)
        machine->serializeMachineFile(planner.newFile(machine->getStateFilePath()));
}

// Takes out watchers that informMonitors and monitorsAllowBreaking could not ask: both crash when
// no machine stands at a watcher's position. Returns how many were dropped.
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
    // Saved only if something was dropped; otherwise the same watchers would come back with the
    // next load.
    if (dropped != 0) markNeedsSaving(chunk.shared_from_this());
    return dropped;
}

void LocalWorld::dropDanglingMonitorsOfLoadedChunks() {
    // Weak, so that waiting for this check keeps no chunk in memory; one that is gone by now is
    // skipped.
    std::vector<std::weak_ptr<Chunk>> loaded;
    {
        // The list is taken in one swap and checked after the lock is released, so onChunkLoaded
        // can add to it meanwhile.
        std::lock_guard<std::mutex> guard(loadedMonitorLock);
        loaded.swap(loadedWithMonitors);
    }
    for (const std::weak_ptr<Chunk>& weak : loaded)
        if (std::shared_ptr<Chunk> chunk = weak.lock()) dropDanglingMonitors(*chunk);
}
