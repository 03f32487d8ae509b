#include "World/LocalWorld.h"

#include <optional>
#include <vector>

#include "World/Chunk.h"
#include "World/ChunkHandle.h"
#include "World/IChunkWindow.h"
#include "blocks/Block.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "entities/ItemEntity.h"
#include "items/Item.h"
#include "machines/Machine.h"
#include "machines/components/ChunkMonitorComponent.h"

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
