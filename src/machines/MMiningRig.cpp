/*
 * Runs a digging rig in small steps: an update pays for work on the block the cursor selects,
 * breaks it once progress reaches its hardness, queues the filtered harvest and moves the cursor
 * on. The queue gates the digging, as no further block is worked on until checkMineQueue has
 * emptied it into the storage. Digging and storing draw on the same energy through payEnergy. A
 * finished layer uses up one pipe, and checkPipes turns steel from the storage into new ones. The
 * data channels report which of these supplies holds the rig up.
 */
#include "machines/MMiningRig.h"

#include <climits>
#include <cmath>

#include "World/Chunk.h"
#include "World/ElectricLink.h"
#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "core/Log.h"
#include "core/Sound.h"
#include "core/ValueCodecs.h"
#include "entities/MiningRigEntity.h"
#include "machines/MachineConfig.h"
#include "machines/components/AttributionComponent.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/DataCableComponent.h"
#include "machines/components/ElectricComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "machines/components/MultiBlockComponent.h"
#include "panels/ExtractionContext.h"
#include "serial/SerialContainers.h"
#include "serial/SerialGlm.h"

namespace miningrig {

const char* const milestone = "main:DiggingDeeper";
constexpr int achievementMined = 9;
constexpr int achievementLaser = 10;
constexpr int achievementSteel = 11;

Machine::Position cornerOf(const Machine::Position& p) {
    // Clearing the low four bits rounds down to a multiple of 16 for negative coordinates too: 17
    // becomes 16 and -1 becomes -16.
    return {int(p.x) & ~15, int(p.y) & ~15, int(p.z) & ~15};
}

// Whether a layer (cursor z) lies within the coordinates below a rig at
// height rigZ and its depth can be told.
bool layerFits(int64_t rigZ, int64_t z) {
    // Computed in 64 bits so that the test itself cannot overflow. The first part keeps -z and z -
    // 1 within an int; the second keeps the target's height there. For a rig 10 above the lowest
    // coordinate, layer -9 still fits and layer -10 does not.
    return z > int64_t{INT32_MIN} + 1 && rigZ + z - 1 >= int64_t{INT32_MIN};
}

} // namespace miningrig

MMiningRig::MMiningRig(LocalWorld& world, const Position& position)
    : Machine(world, position), laserFilter({ItemStack("main:laser", 1)}),
      steelFilter({ItemStack("main:steelIngot", 1)}) {
    attach<MultiBlockComponent>();
    attach<ElectricComponent>();
    attach<AttributionComponent>();
    attach<DataCableComponent>();
    // The store's name must match the one that storage() and the belt component use.
    attach<ItemStorageComponent>().container.withStore("storage", 30);
    attach<BeltComponent>().withExtractionStore("storage", "Mining Rig Storage");
}

MMiningRig::~MMiningRig() = default;

ItemStore& MMiningRig::storage() {
    return getComponent<ItemStorageComponent>().container.store("storage");
}

Machine::Position MMiningRig::targetOffset() {
    // Odd rows run backwards, and odd layers mirror both axes, so that consecutive targets are
    // always neighbours. Layer 0 ends at a = 4, b = 4; layer -1 has its low bit set and starts
    // with x = 0, y = 0 mapped to 4, 4, directly below. It ends at 0, 0, where layer -2 begins.
    int x = cursor.x, y = cursor.y, z = cursor.z;
    int a = (y & 1) ? 4 - x : x;
    int b = y;
    if (z & 1) {
        b = 4 - y;
        a = 4 - a;
    }
    // The added 1 steps over the casing's edge: shaft columns 0 to 4 are casing columns 1 to 5,
    // the same span getDrillAreaBB uses.
    glm::ivec3 offset = getComponent<MultiBlockComponent>().getCasingRelativePos({a + 1, b + 1, 0});
    // The layer's height is added apart: it may exceed what an int offset
    // of the structure holds.
    return Position(offset.x, offset.y, offset.z) + Position(0, 0, cint<int>(z) - 1);
}

Machine::Position MMiningRig::getDrillPos() {
    return getPosition() + targetOffset();
}

BoundingBox<cint<int>> MMiningRig::getDrillAreaBB() {
    MultiBlockComponent& multiBlock = getComponent<MultiBlockComponent>();
    glm::ivec3 a = multiBlock.getCasingRelativePos({1, 1, 4}), b = multiBlock.getCasingRelativePos({5, 5, 4});
    Position pa = getPosition() + Position(a.x, a.y, a.z), pb = getPosition() + Position(b.x, b.y, b.z);
    // The casing corners may come back in either order on an axis, so each axis is sorted before 1
    // is added to the maximum.
    auto low = [](cint<int> u, cint<int> v) { return u < v ? u : v; };
    auto high = [](cint<int> u, cint<int> v) { return u < v ? v : u; };
    return {low(pa.x, pb.x), low(pa.y, pb.y), low(pa.z, pb.z), high(pa.x, pb.x) + 1, high(pa.y, pb.y) + 1,
            high(pa.z, pb.z) + 1};
}

bool MMiningRig::isAtWorldEdge() const {
    return !miningrig::layerFits(int(getPosition().z), int(cursor.z));
}

// Tops up from the structure's input before spending. On false the callers stop and try again in a
// later update, with their progress or queue kept.
bool MMiningRig::payEnergy(int cost) {
    ElectricComponent& electric = getComponent<ElectricComponent>();
    electric.rechargeFrom(getComponent<MultiBlockComponent>().getEnergyInput(), cost);
    return electric.tryConsume(cost);
}

void MMiningRig::update() {
    // Decided afresh in each update, and set only by a failed payment for digging. A failed
    // payment for storing shows as a non-empty queue instead.
    outOfPower = false;
    stats.depth = -cursor.z;
    LocalWorld& world = getWorld();
    if (!drillHead) drillHead = world.spawn<MiningRigEntity>(getPosition());
    AttributionComponent& attribution = getComponent<AttributionComponent>();
    // At most one laser is installed per update. This comes before the checks that can end the
    // step, so a rig that is held up still takes lasers in.
    if (lasers < maxLasers) {
        ExtractionContext context;
        ItemStack laser = storage().tryExtractItem(laserFilter, context);
        if (!laser.isEmpty()) {
            ++lasers;
            attribution.grantAchievementFor(AttributionComponent::placedKey, miningrig::milestone,
                                            miningrig::achievementLaser);
        }
    }
    // Comes before the stop below, so that steel arriving in the storage sets a waiting rig going
    // again.
    checkPipes();
    // Without pipes the rig still digs the current layer up to its last block. Breaking that one
    // would use a pipe, so stopping here keeps pipesLeft from going below zero.
    if (pipesLeft == 0 && cursor.x == 4 && cursor.y == 4) return;
    // Must precede getDrillPos, whose height would otherwise leave the coordinate range.
    if (isAtWorldEdge()) return;
    Position target = getDrillPos();
    Position corner = miningrig::cornerOf(target);
    // The shaft can straddle chunk borders and moves down through chunks, so the handle is
    // replaced when the target's corner changes.
    if (!targetChunk || corner != targetChunkCorner) {
        targetChunk = world.requestChunk(target);
        targetChunkCorner = corner;
    }
    if (!(*targetChunk)->isReady()) return;
    Block* block = world.getBlockAt(target);
    if (!block) return;
    // Leftovers from earlier blocks go first; while one remains, the current block is not worked
    // on.
    checkMineQueue();
    if (!mineQueue.empty()) return;
    const float hardness = block->getHardness();
    // Rounded up, so 2.5 needs 3 progress. The cap keeps the cast within an int, and a hardness of
    // zero or less breaks without payment.
    const int h = hardness > 0 ? static_cast<int>(std::min(std::ceil(hardness), 1e9f)) : 0;
    if (progress < h) {
        if (!payEnergy(6 * lasers)) {
            outOfPower = true;
            return;
        }
        // With one laser and h = 10, three steps cost 18 energy and reach 12, which breaks the
        // block and carries 2 over to the next.
        progress += 4 * lasers;
        if (progress < h) return;
    }
    // The surplus is kept, so with many lasers one payment can cover several soft blocks, though
    // still one block per update.
    progress -= h;
    std::vector<ItemStack> harvest;
    // Must come before setBlockAt clears the target, since the harvest is worked out from the
    // world and the position.
    block->getHarvestedStacks(world, target, harvest);
    world.playSound(block->getBreakingSound(), target, glm::vec3(0.0f));
    world.setBlockAt(target, 0, 0, true);
    ++stats.blocksMined;
    attribution.grantAchievementFor(AttributionComponent::placedKey, miningrig::milestone,
                                    miningrig::achievementMined);
    const ItemFilter& filter = filterState.getFilter();
    for (ItemStack& stack : harvest) {
        // Refused stacks are dropped for good. Splitting the rest makes checkMineQueue charge per
        // item: a harvest of 3 is paid for three times.
        if (stack.isEmpty() || !filter.matches(stack)) continue;
        while (!stack.isEmpty()) mineQueue.push_back(stack.extractOne());
    }
    if (cursor.x < 4) {
        cursor.x = cursor.x + 1;
    } else if (cursor.y < 4) {
        cursor.x = 0;
        cursor.y = cursor.y + 1;
    } else {
        // The 25th block of a layer uses the pipe, and the cursor starts the layer below.
        --pipesLeft;
        cursor = {0, 0, cursor.z - 1};
    }
    // Replaces a last pipe at once if there is steel, then tries to store the new harvest in the
    // same update.
    checkPipes();
    checkMineQueue();
}

void MMiningRig::checkPipes() {
    // Steel is touched only when the pipes have run out, so spare ingots stay in the storage.
    if (pipesLeft != 0) return;
    ExtractionContext context;
    ItemStack steel = storage().tryExtractItem(steelFilter, context);
    if (steel.isEmpty()) return;
    pipesLeft += pipesPerSteel;
    getComponent<AttributionComponent>().grantAchievementFor(AttributionComponent::placedKey, miningrig::milestone,
                                                             miningrig::achievementSteel);
}

void MMiningRig::checkMineQueue() {
    // Storing gets dearer with depth. The division drops the remainder: layers 0 to -4 cost 50 per
    // item, layer -12 costs 52 and layer -100 costs 70.
    const int cost = 50 - static_cast<int>(cursor.z) / 5;
    ItemStore& store = storage();
    for (ItemStack& stack : mineQueue) {
        // Entries stored earlier remain as empty stacks until the whole queue is cleared; skipping
        // them avoids paying twice.
        if (stack.isEmpty()) continue;
        if (!payEnergy(cost)) return;
        store.insertStack(stack);
        if (!stack.isEmpty()) {
            // The payment came first, so an item that found no room gets its cost back and waits.
            getComponent<ElectricComponent>().addEnergy(cost);
            return;
        }
    }
    mineQueue.clear();
}

bool MMiningRig::isTriggerActive(Trigger trigger) const {
    switch (trigger) {
    // The same condition that stops update; the two must stay alike.
    case Trigger::OutOfSteel: return pipesLeft == 0 && cursor.x == 4 && cursor.y == 4;
    case Trigger::OutOfSpace: return !mineQueue.empty();
    case Trigger::OutOfPower: return outOfPower;
    }
    return false;
}

void MMiningRig::checkTrigger(DataLink::Channels& channels, Trigger trigger) const {
    // The trigger indexes a table of three, so callers must pass one of the named values.
    const std::optional<DataLink::Channel>& channel = triggerChannels[static_cast<size_t>(trigger)];
    if (channel && isTriggerActive(trigger)) channels += *channel;
}

DataLink::Channels MMiningRig::getActiveChannels() {
    DataLink::Channels channels;
    for (Trigger trigger : {Trigger::OutOfSteel, Trigger::OutOfSpace, Trigger::OutOfPower})
        checkTrigger(channels, trigger);
    return channels;
}

void MMiningRig::serializeState(std::vector<uint8_t>& out) {
    // The statistics go in a byte vector of their own, so that they may grow.
    std::vector<uint8_t> statsBytes = serialize(stats.depth, stats.blocksMined);
    // This order is the stored layout, and deserializeState reads the same sequence; change both
    // together.
    serializeInto(out, cursor, mineQueue, pipesLeft, lasers, progress, statsBytes, filterState, outOfPower,
                  triggerChannels);
}

void MMiningRig::deserializeState(const uint8_t* data, size_t length) {
    // Values are read into copies so that they can be checked before the rig takes them over. The
    // filter is the exception: it is decoded in place and reset if the state is refused.
    Position readCursor = cursor;
    std::vector<ItemStack> readQueue = mineQueue;
    int32_t readPipes = pipesLeft, readLasers = lasers, readProgress = progress;
    std::vector<uint8_t> statsBytes;
    bool readOutOfPower = outOfPower;
    auto readChannels = triggerChannels;
    size_t cursorBytes = deserialize(data, length, readCursor);
    // The queue is decoded apart from the later fields so that its success is known by itself; the
    // branch for damaged states relies on this to save the items.
    bool queueRead = false;
    if (cursorBytes) {
        size_t queueBytes = deserialize(data + cursorBytes, length - cursorBytes, readQueue);
        queueRead = queueBytes != 0;
        if (queueRead)
            deserialize(data + cursorBytes + queueBytes, length - cursorBytes - queueBytes, readPipes, readLasers,
                        readProgress, statsBytes, filterState, readOutOfPower, readChannels);
    }
    Stats readStats = stats;
    // As far as the vector reaches.
    if (statsBytes.size() >= 4) deserialize(statsBytes.data(), 4, readStats.depth);
    if (statsBytes.size() >= 8) deserialize(statsBytes.data() + 4, 4, readStats.blocksMined);

    const char* damage = nullptr;
    // targetOffset relies on x and y from 0 to 4 to stay inside the casing. The first check that
    // fails names the damage.
    if (readCursor.x < 0 || readCursor.x > 4 || readCursor.y < 0 || readCursor.y > 4 || int(readCursor.z) > 0)
        damage = "the cursor lies outside the shaft";
    else if (!miningrig::layerFits(int(getPosition().z), int(readCursor.z)))
        damage = "the cursor lies past the bottom edge of the world";
    else if (readQueue.size() > maxStoredQueue)
        damage = "the queue is too long";
    else if (readLasers < 1 || readLasers > maxLasers)
        damage = "the laser count lies outside 1 to 64";
    else if (readPipes < 0 || readPipes > maxStoredPipes || readProgress < 0 || readProgress > maxStoredProgress ||
             readStats.blocksMined < 0)
        damage = "a count lies out of range";
    if (damage) {
        Log::warn("MMiningRig at " + std::to_string(int(getPosition().x)) + " " + std::to_string(int(getPosition().y)) +
                  " " + std::to_string(int(getPosition().z)) + ": damaged state (" + damage +
                  "); the rig starts from its defaults");
        // Mined items that read stay the rig's; nothing else is taken over.
        if (queueRead && readQueue.size() <= maxStoredQueue) mineQueue = std::move(readQueue);
        // These values repeat the initialisers in the class and must be kept in step with them.
        cursor = {0, 0, 0};
        pipesLeft = 32;
        lasers = 1;
        progress = 0;
        stats = Stats();
        outOfPower = false;
        triggerChannels = {};
        filterState = ItemFilterState();
        return;
    }
    cursor = readCursor;
    mineQueue = std::move(readQueue);
    pipesLeft = readPipes;
    lasers = readLasers;
    progress = readProgress;
    stats = readStats;
    outOfPower = readOutOfPower;
    triggerChannels = readChannels;
}

void MMiningRig::saveMainConfig(MachineConfig& config) {
    config.blockName = "main:miningRig";
    config.displayName = "Mining Rig";
    // A rig starts with one laser of its own, so only the added ones are listed as items: 5 lasers
    // give a stack of 4.
    if (lasers > 1) config.stacks.push_back(ItemStack("main:laser", lasers - 1));
    config.componentConfigs[""] = serialize(filterState, lasers, triggerChannels);
}

void MMiningRig::loadMainConfig(const MachineConfig& config, bool applyStacks) {
    auto found = config.componentConfigs.find("");
    if (found == config.componentConfigs.end()) return;
    const std::vector<uint8_t>& bytes = found->second;
    // The filter's length varies, so the bytes it used tell where the four-byte laser count
    // starts. If either is lacking, the lasers and channels stay as they are.
    size_t used = deserialize(bytes.data(), bytes.size(), filterState);
    if (!used || bytes.size() - used < 4) return;
    int32_t count = 0;
    deserialize(bytes.data() + used, 4, count);
    // Channels are taken over whatever applyStacks says; the laser count depends on it, because
    // lasers stand for items.
    deserialize(bytes.data() + used + 4, bytes.size() - used - 4, triggerChannels);
    // A count from a chip is held to what a rig can have.
    if (applyStacks && count > 0) lasers = std::min(count, maxLasers);
}

void MMiningRig::onItemStackEntering(Side, ItemStack& stack) {
    // Lasers and steel brought by belt land in the same store as the mined items, where update
    // picks them out.
    storage().insertStack(stack);
}

bool MMiningRig::canConnectExtractor(Side) {
    return true;
}

bool MMiningRig::canConnectElectricWire(Side) {
    return true;
}

Side MMiningRig::getDataInputSide() {
    return Side::Top;
}
