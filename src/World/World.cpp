/*
 * Answers block queries over a grid of chunks 16 cells wide and keeps the state that decides how
 * long a chunk stays in memory. A lookup rounds its position down to a chunk corner, tries a small
 * table of recent chunks, then the grid, and takes a handle when neither gives a ready chunk.
 * Retain boxes raise and lower chunk counts through the grid; released chunks wait in a queue
 * until a housekeeping pass drops them and clears their table slot. The rest derives light from
 * the tick of the day, delivers entity messages and steps belt views, whose maps are guarded by
 * beltViewLock.
 */
#include "World/World.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <utility>

#include "World/Chunk.h"
#include "World/WorldGridNode.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/IMachineBlock.h"
#include "core/Format.h"
#include "core/Log.h"
#include "entities/Entity.h"
#include "entities/Player.h"

namespace {

// Null means the system clock is used. It is atomic because the setter and a world under
// construction may run on different threads.
std::atomic<uint64_t (*)()> randomSeedSource{nullptr};

// Clearing the low four bits rounds towards minus infinity, unlike a division: 17 gives 16 and -1
// gives -16, so negative positions land in the right chunk.
World::Position chunkCorner(const World::Position& position) {
    auto corner = [](cint<int> v) { return cint<int>(static_cast<int>(v) & ~15); };
    return {corner(position.x), corner(position.y), corner(position.z)};
}

// The offset from chunkCorner, 0 to 15 on each axis for negative positions too: -1 lies in the
// chunk at -16, as cell 15.
glm::ivec3 localOf(const World::Position& position) {
    return {static_cast<int>(position.x) & 15, static_cast<int>(position.y) & 15, static_cast<int>(position.z) & 15};
}

// Box faces by axis (0 x, 1 y, 2 z).
cint<int>& minOf(World::Box& box, int axis) { return axis == 0 ? box.minX : axis == 1 ? box.minY : box.minZ; }
cint<int>& maxOf(World::Box& box, int axis) { return axis == 0 ? box.maxX : axis == 1 ? box.maxY : box.maxZ; }
// The cast only lets the const overloads reuse the axis choice above; the result is a copy, so the
// box is not written through it.
cint<int> minOf(const World::Box& box, int axis) { return minOf(const_cast<World::Box&>(box), axis); }
cint<int> maxOf(const World::Box& box, int axis) { return maxOf(const_cast<World::Box&>(box), axis); }

} // namespace

// The grid and the weather receive a world still under construction: a virtual call from their
// constructors would not reach the derived class, and members declared after them do not exist
// yet.
World::World() : random(randomSeedNow()), grid(*this), weather(*this) {}

World::~World() = default;

// Block access ----------------------------------------------------------------

inline Block* World::blockWithId(int id) const {
    // A negative id turns into a huge index: one comparison covers both.
    auto index = static_cast<size_t>(id);
    return index < blocksById.size() ? blocksById[index] : &blockRegistry.getAirBlock();
}

Block& World::getBlockById(int id) const {
    return *blockWithId(id);
}

int World::getBlockId(const std::string& name) const {
    return blockIdsByName.at(name);
}

// Rebuilds the three lookups together so that they agree on ids. A name listed twice keeps both
// ids in blocksById, while blockIdsByName answers the later one.
void World::onBlockTableLoaded(const std::vector<std::string>& names) {
    // The caller may pass blockTable itself to have the lookups built again; no copy is needed
    // then.
    if (&names != &blockTable) blockTable = names;
    blocksById.clear();
    machineBlockIds.clear();
    blockIdsByName.clear();
    for (const std::string& name : blockTable) {
        blockIdsByName[name] = static_cast<int>(blocksById.size());
        blocksById.push_back(&blockRegistry.getBlockByName(name));
        machineBlockIds.push_back(dynamic_cast<IMachineBlock*>(blocksById.back()) ? 1 : 0);
    }
}

// Several corners share a slot, so the stored corner must match before its chunk counts. A miss in
// the grid is not stored, which lets a chunk created later be found at the next call.
inline Chunk* World::findRecentChunk(const Position& corner) {
    RecentChunk& recent = recentChunks[recentSlotOf(corner)];
    if (recent.chunk && recent.corner == corner) return recent.chunk;
    Chunk* chunk = grid.peekChunk(corner);
    if (chunk) recent = {corner, chunk};
    return chunk;
}

inline Chunk* World::findHeldChunk(const Position& corner) {
    Chunk* chunk = findRecentChunk(corner);
    if (!chunk || chunk->handleCount <= 0) return nullptr;
    // The flag is tried first as the cheap test; isReady is asked only while the flag is still
    // unset. The acquire load pairs with the thread that publishes the chunk's contents.
    return chunk->ready.load(std::memory_order_acquire) || chunk->isReady() ? chunk : nullptr;
}

Chunk* World::findHeldChunkAt(const Position& corner) {
    return findHeldChunk(corner);
}

inline Chunk* World::findReadyChunk(const Position& corner) {
    Chunk* chunk = findRecentChunk(corner);
    if (!chunk) return nullptr;
    bool readyNow = chunk->ready.load(std::memory_order_acquire);
    if (chunk->handleCount > 0) return readyNow || chunk->isReady() ? chunk : nullptr;
    // An unheld chunk not yet seen ready is left to the handle's way.
    if (!readyNow) return nullptr;
    // What giving back its last handle does, bar counting a release: no held
    // chunk stopped being one.
    chunk->purgePass = housekeepingPass;
    if (!chunk->inPurgeQueue) {
        chunk->inPurgeQueue = true;
        // The slot and the grid lookup give a plain pointer, but the queue must own what it holds,
        // hence shared_from_this.
        purgeQueue.push_back(chunk->shared_from_this());
    }
    return chunk;
}

Chunk* World::findReadyChunkAt(const Position& corner) {
    return findReadyChunk(corner);
}

inline Block* World::blockOfCell(const Chunk& chunk, const Position& position) const {
    return blockWithId(chunk.getBlockAndMeta(localOf(position)).first);
}

// The first line serves ready chunks without touching a handle. Otherwise the request starts the
// load if the chunk is new, and the answer stays null until a later call finds it ready.
Block* World::getBlockAt(const Position& position) {
    if (Chunk* chunk = findReadyChunk(chunkCorner(position))) return blockOfCell(*chunk, position);
    // The handle lives to the end of the function, so the chunk remains held while its cell is
    // read.
    ChunkHandle handle = grid.requestChunk(chunkCorner(position));
    std::shared_ptr<Chunk> chunk = handle;
    if (!chunk->isReady()) return nullptr;
    return blockOfCell(*chunk, position);
}

// Cell (h, j, k) has index h + size[0] * (j + size[1] * k): in a 4 x 4 x 4 block, cell (1, 2, 3)
// is 1 + 4 * (2 + 4 * 3) = 57. Entries of out whose bit is clear are left untouched, so the caller
// must test the bit before reading one.
uint64_t World::readHeldBlocks(const Position& low, const int size[3], Block** out) {
    uint64_t known = 0;
    Position corner = chunkCorner(low);
    Chunk* chunk = findHeldChunk(corner);
    int i = 0;
    for (int k = 0; k < size[2]; ++k)
        for (int j = 0; j < size[1]; ++j)
            for (int h = 0; h < size[0] && i < 64; ++h, ++i) {
                Position cell(low.x + h, low.y + j, low.z + k);
                Position at = chunkCorner(cell);
                // Neighbouring cells mostly share a chunk, so the lookup is repeated only when the
                // corner changes. A null result is kept as well and skips the remaining cells of
                // that chunk.
                if (at != corner) {
                    corner = at;
                    chunk = findHeldChunk(corner);
                }
                if (!chunk) continue;
                out[i] = blockOfCell(*chunk, cell);
                known |= uint64_t{1} << i;
            }
    return known;
}

// Remembers successes only. A stored answer holds while releaseCount stands still, since a held,
// ready chunk stops being one only by losing its last handle; a failure is tested afresh because a
// load may finish at any time.
bool World::areChunksHeldAround(const Position& corner) {
    // Masking with 63 drops the z digits of the slot number, so corners that differ only in z
    // compete for one entry and the corner comparison tells them apart.
    HeldNeighbourhood& known = heldNeighbourhoods[recentSlotOf(corner) & 63];
    if (known.releaseCount == releaseCount && known.corner == corner) return true;
    for (int dz = -16; dz <= 16; dz += 16)
        for (int dy = -16; dy <= 16; dy += 16)
            for (int dx = -16; dx <= 16; dx += 16)
                if (!findHeldChunk({corner.x + dx, corner.y + dy, corner.z + dz})) return false;
    known = {corner, releaseCount};
    return true;
}

std::optional<uint8_t> World::getBlockMeta(const Position& position) {
    if (Chunk* chunk = findReadyChunk(chunkCorner(position))) return chunk->getBlockAndMeta(localOf(position)).second;
    ChunkHandle handle = grid.requestChunk(chunkCorner(position));
    std::shared_ptr<Chunk> chunk = handle;
    if (!chunk->isReady()) return std::nullopt;
    return chunk->getBlockAndMeta(localOf(position)).second;
}

std::shared_ptr<Chunk> World::getChunk(const Position& position, std::shared_ptr<WorldGridNode> hint) {
    return grid.getChunk(position, std::move(hint));
}

ChunkHandle World::requestChunk(const Position& position, std::shared_ptr<WorldGridNode> hint) {
    return grid.requestChunk(position, std::move(hint));
}

// Ray casts -------------------------------------------------------------------

World::BlockHit World::castRay(glm::vec<3, fixed> origin, glm::vec<3, fixed> direction, double maxDistance) {
    BlockHit result;
    Position cell(0, 0, 0);
    int step[3];
    double tNext[3], tDelta[3];
    for (int a = 0; a < 3; ++a) {
        fixed o = origin[a], d = direction[a];
        cell[a] = static_cast<int>(static_cast<long long>(static_cast<cint<long long>>(o.floor())));
        step[a] = d > fixed(0) ? 1 : -1;
        tNext[a] = INFINITY;
        tDelta[a] = 1.0 / std::abs(static_cast<double>(d));
        if (d == fixed(0)) continue;
        // Moving up, the boundary is the far face of the cell; moving down, it is the cell's own
        // lower face. Both span and d are then negative, which keeps the quotient positive.
        fixed boundary = fixed(step[a] > 0 ? cell[a] + 1 : cell[a]);
        fixed span = boundary - o;
        // A quotient beyond the fixed range stands for a boundary never reached.
        if (std::abs(static_cast<double>(span)) < std::abs(static_cast<double>(d)) * maxRayDistance)
            tNext[a] = static_cast<double>(span / d);
    }
    // A cast that never steps reports the cell of its origin.
    result.position = cell;

    constexpr double epsilon = 0.00001;
    double t = 0;
    while (maxDistance > t) {
        int a;
        // The epsilon settles near ties in favour of x, then y, then z, so a ray through an edge
        // or corner takes its steps in a fixed order despite rounding.
        if (tNext[0] < tNext[1] + epsilon && tNext[0] < tNext[2] + epsilon)
            a = 0;
        else if (tNext[1] < tNext[2] + epsilon)
            a = 1;
        else
            a = 2;
        // Holds when the nearest boundary is infinitely far, as with a direction of all zeros.
        // Written as a negated comparison, it also ends the cast on a NaN.
        if (!(tNext[a] < maxRayDistance)) break;

        cell[a] += step[a];
        // Two numbers per axis, the even one for a step upwards: entering a cell along +x gives 0,
        // along -y gives 3.
        result.side = Side(2 * a + (step[a] > 0 ? 0 : 1));
        t = tNext[a];
        tNext[a] += tDelta[a];
        result.position = cell;

        Block* block = getBlockAt(cell);
        if (!block) break;
        fixed distance(t);
        for (int k = 0; k < 3; ++k) result.point[k] = origin[k] + direction[k] * distance;
        result.hit = block->isIntersectedByRay(*this, cell, result.point, direction, result.side, result.color);
        if (result.hit) break;
    }
    return result;
}

// Chunk loading and purging -----------------------------------------------------

void World::beginChunkLoad(std::shared_ptr<Chunk> chunk) {
    numLoadedChunks.fetch_add(1);
    onChunkRequested(std::move(chunk));
}

// The counter moves even if the chunk is already queued: it may have been held again while
// waiting, and losing that handle must still invalidate the remembered neighbourhoods.
void World::enqueueForPurge(std::shared_ptr<Chunk> chunk) {
    ++releaseCount;
    chunk->purgePass = housekeepingPass;
    if (chunk->inPurgeQueue) return;
    chunk->inPurgeQueue = true;
    purgeQueue.push_back(std::move(chunk));
}

// A chunk that is not ready goes without asking canPurgeChunk. For a ready one both canPurgeChunk
// and purgeVoxels must agree; otherwise it stays queued and is tried again in a later pass.
bool World::isChunkReadyToDestroy(Chunk& chunk, int pass) {
    if (chunk.purgePass == pass) return false;
    if (!chunk.isReady()) return true;
    if (canPurgeChunk(chunk)) return chunk.purgeVoxels();
    return false;
}

void World::housekeep() {
    // A chunk stamped 5 before pass 5 begins equals that pass and is kept; pass 6 may take it. The
    // increment comes first so that stamps made from here on belong to the next pass.
    int pass = housekeepingPass++;
    size_t queued = purgeQueue.size();
    // With 2500 chunks queued the shift is 2 and the budget 64 * 4 = 256.
    size_t budget = queued <= 7000 ? size_t(64) << (queued / 1000) : queued;
    size_t purged = 0, moved = 0;
    // Kept chunks go to the back, so the pass is over once as many were moved as remain. With
    // three queued and one purged, it stops when the other two have been moved.
    while (purged < budget && moved < purgeQueue.size()) {
        std::shared_ptr<Chunk> chunk = std::move(purgeQueue.front());
        purgeQueue.pop_front();
        // Somebody took a handle while the chunk waited. It leaves the queue, and clearing the
        // flag lets its next last release queue it again.
        if (chunk->handleCount != 0) {
            chunk->inPurgeQueue = false;
        } else if (isChunkReadyToDestroy(*chunk, pass)) {
            chunk->inPurgeQueue = false;
            chunk->markPurged();
            RecentChunk& recent = recentChunks[recentSlotOf(chunk->getPosition())];
            // The slot holds a plain pointer that would dangle once the chunk is freed. It may
            // meanwhile belong to another chunk sharing the slot, which must stay.
            if (recent.chunk == chunk.get()) recent = RecentChunk();
            if (std::shared_ptr<WorldGridNode> node = chunk->getNode()) node->purge();
            numLoadedChunks.fetch_sub(1);
            ++purged;
        } else {
            purgeQueue.push_back(std::move(chunk));
            ++moved;
        }
    }
}

void World::dumpPurgeQueue() {
    Log::debug(formatString("There are $+ chunks in the purge queue", purgeQueue.size()));
    for (const std::shared_ptr<Chunk>& chunk : purgeQueue) {
        const Chunk::Position& at = chunk->getPosition();
        std::ostringstream entry;
        entry << "Chunk based at (" << static_cast<int>(at.x) << ", " << static_cast<int>(at.y) << ", "
              << static_cast<int>(at.z) << "):\n";
        entry << "  Retain count: " << chunk->getHandleCount() << "\n";
        entry << "  Ready? " << (chunk->isReady() ? 1 : 0) << "\n";
        entry << "  Allowed to purge? " << (canPurgeChunk(*chunk) ? 1 : 0) << "\n";
        entry << "  Meshes purged? " << (chunk->purgeVoxels() ? 1 : 0) << "\n";
        Log::debug(entry.str());
    }
}

void World::doShutdownSanityChecks() {
    uint32_t left = numLoadedChunks.load();
    if (left != 0)
        crash(formatString("Sanity check failed: The world has been closed and fully purged, and yet $+ chunks are "
                           "still loaded!",
                           left));
}

// Views and retain boxes ----------------------------------------------------------

uint64_t World::allocView() {
    for (size_t id = 0; id < views.size(); ++id) {
        if (views[id].inUse) continue;
        views[id].inUse = true;
        // deallocView leaves hasBox set. Without this reset, the first setRetainBox on a reused
        // slot would release the former owner's box a second time.
        views[id].hasBox = false;
        return id;
    }
    views.push_back(ViewSlot{true, Box(), false});
    return views.size() - 1;
}

std::shared_ptr<Messenger> World::getPeerMessenger(Player& player) {
    return player.getMessenger();
}

void World::onRefusedRequest(Player&, const std::string& line) {
    Log::warn(line);
}

void World::onPlayerUpdateBegins(Player& player) {
    static const ChunkCallback nothing = [](Chunk&) {};
    player.getView().setRetainBox(player.getViewBox(), nothing, nothing);
}

void World::deallocView(uint64_t id) {
    ViewSlot& slot = views.at(id);
    if (slot.hasBox) grid.updateChunkCountsWithinBox(*this, slot.box, -1, [](Chunk&) {});
    slot.inUse = false;
}

std::optional<World::Box> World::getRetainBox(uint64_t id) const {
    const ViewSlot& slot = views.at(id);
    if (!slot.hasBox) return std::nullopt;
    return slot.box;
}

// Keeps one rule: the chunks of slot.box are counted exactly once for this slot. An unchanged box
// returns early, a disjoint one is swapped whole, and an overlapping one is reshaped by slabs so
// that the common chunks see no count change and no callback.
void World::setRetainBox(uint64_t id, const Box& given, const ChunkCallback& onEnter, const ChunkCallback& onLeave) {
    ViewSlot& slot = views.at(id);
    // Out to whole chunks: the slabs below then never cut a chunk, which would
    // count it in two of them.
    auto down = [](cint<int> v) { return cint<int>(static_cast<int>(static_cast<uint32_t>(static_cast<int>(v)) & ~15u)); };
    // Rounds up to a multiple of 16 and leaves exact multiples alone: 17 gives 32, 32 gives 32.
    auto up = [&down](cint<int> v) { return down(v + 15); };
    const Box box(down(given.minX), down(given.minY), down(given.minZ), up(given.maxX), up(given.maxY),
                  up(given.maxZ));
    auto add = [&](const Box& part) { grid.updateChunkCountsWithinBox(*this, part, +1, onEnter); };
    auto release = [&](const Box& part) { grid.updateChunkCountsWithinBox(*this, part, -1, onLeave); };
    if (!slot.hasBox) {
        add(box);
        slot.box = box;
        slot.hasBox = true;
        return;
    }
    const Box old = slot.box;
    if (box == old) return;

    bool overlap = true;
    // Strict comparisons, because maxima are exclusive: boxes 0 to 16 and 16 to 32 only touch and
    // share no chunk.
    for (int a = 0; a < 3; ++a)
        overlap = overlap && minOf(old, a) < maxOf(box, a) && minOf(box, a) < maxOf(old, a);
    if (!overlap) {
        add(box);
        release(old);
        slot.box = box;
        return;
    }

    // Shrink to the common part slab by slab, then grow to the new box.
    Box w = old;
    // w is the region counted so far. Moving x from 0..64 to 16..80 releases 0..16 here and leaves
    // 16..64. Each cut is taken from the w already trimmed on earlier axes, so a chunk outside the
    // new box on two axes is released once.
    for (int a = 0; a < 3; ++a) {
        if (minOf(w, a) < minOf(box, a)) {
            Box cut = w;
            maxOf(cut, a) = minOf(box, a);
            release(cut);
            minOf(w, a) = minOf(box, a);
        }
        if (maxOf(w, a) > maxOf(box, a)) {
            Box cut = w;
            minOf(cut, a) = maxOf(box, a);
            release(cut);
            maxOf(w, a) = maxOf(box, a);
        }
    }
    // The reverse: in the same example x gains 64..80. Later axes extend a w already grown on the
    // earlier ones, so corner chunks are added once, and w ends equal to box.
    for (int a = 0; a < 3; ++a) {
        if (minOf(w, a) > minOf(box, a)) {
            Box slab = w;
            minOf(slab, a) = minOf(box, a);
            maxOf(slab, a) = minOf(w, a);
            add(slab);
            minOf(w, a) = minOf(box, a);
        }
        if (maxOf(w, a) < maxOf(box, a)) {
            Box slab = w;
            minOf(slab, a) = maxOf(w, a);
            maxOf(slab, a) = maxOf(box, a);
            add(slab);
            maxOf(w, a) = maxOf(box, a);
        }
    }
    slot.box = w;
}

// Time of day, sun, sky and light ---------------------------------------------------

float World::solarAngleAt(int timeOfDay) {
    return static_cast<float>(timeOfDay) * 6.283f / 86400.0f;
}

// The sine is negative from sunset to sunrise and is cut to 0, so night has no sunlight at all.
float World::sunIntensityAt(int timeOfDay) {
    return std::max(std::sin(solarAngleAt(timeOfDay)), 0.0f);
}

namespace {
// The dawn and dusk glow: 1 at sunrise and sunset, near 0 elsewhere.
float glowAt(int timeOfDay) {
    return std::pow(std::abs(std::cos(World::solarAngleAt(timeOfDay))), 20.0f);
}
} // namespace

// The sun term gives a strong blue at its highest, about (0.35, 2.8, 6.65); the glow alone gives
// the reddish (0.49, 0.07, 0) at tick 0. Both vanish deep in the night.
glm::vec3 World::skyColorAt(int timeOfDay) {
    float s = sunIntensityAt(timeOfDay), g = glowAt(timeOfDay);
    return {0.35f * s + 0.49f * g, 2.8f * s + 0.07f * g, 6.65f * s};
}

// The lower limits leave a faint, mostly blue light at night. Clouds then blend each channel with
// a grey made from the mean of all three.
glm::vec3 World::ambientColorAt(int timeOfDay, float cloudCover) {
    float s = sunIntensityAt(timeOfDay), g = glowAt(timeOfDay);
    float c = cloudCover, k = 1 - c;
    float r = std::max(0.003f, 0.3f * g + 0.8f * s);
    float gr = std::max(0.007f, 0.02f * g + 0.8f * s);
    float b = std::max(0.2f, 0.8f * s);
    // With cover 0 this is 0 and the colours stay as they are. With cover 1 the coloured part is
    // gone and each channel is 0.3 of the mean: 0.24 when all three are 0.8.
    float q = (r + gr + b) / 3 * (0.3f * c + k) * c;
    return {k * r + q, k * gr + q, k * b + q};
}

glm::vec3 World::getAmbientColor() const {
    return ambientColorAt(timeOfDay, weather.getCloudCover());
}

// Random numbers ------------------------------------------------------------------

uint64_t World::randomSeedNow() {
    if (auto source = randomSeedSource.load(std::memory_order_acquire)) return source();
    using HundredNanoseconds = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    return static_cast<uint64_t>(
        std::chrono::duration_cast<HundredNanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

void World::setRandomSeedSource(uint64_t (*source)()) {
    randomSeedSource.store(source, std::memory_order_release);
}

// The value is read from the current node before that node is replaced; every call therefore moves
// the stream on, and the order of calls decides who gets which value.
uint64_t World::generateRandom() {
    uint64_t value = random[0];
    random = random(1);
    return value;
}

// A percent of 0 or less is always false and 100 or more always true, yet a value is taken from
// the stream either way.
bool World::probably(int percent) {
    return static_cast<int>(generateRandom() % 100) < percent;
}

// Entities and players ----------------------------------------------------------------

void World::sendMessageToEntity(uint64_t id, const void* data, uint64_t size) {
    deliverEntityMessage(id, data, size);
}

void World::deliverEntityMessage(uint64_t id, const void* data, uint64_t size) {
    auto found = entities.find(id);
    if (found == entities.end()) return;
    // The entity may leave the table while it handles the message.
    std::shared_ptr<Entity> entity = found->second;
    entity->onMessage(data, size);
}

void World::deliverPeerEntityMessage(uint64_t id, const void* data, uint64_t size) {
    auto found = entities.find(id);
    if (found == entities.end()) return;
    std::shared_ptr<Entity> entity = found->second;
    // A refused message is dropped without an answer. In a world that is not local the question is
    // skipped.
    if (isLocal() && !entity->acceptsFromClient(data, size)) return;
    entity->onMessage(data, size);
}

void World::forEachEntity(const std::function<void(std::shared_ptr<Entity>)>& function) const {
    for (const auto& [id, entity] : entities) function(entity);
}

std::shared_ptr<Entity> World::getEntity(uint64_t id) const {
    auto found = entities.find(id);
    return found == entities.end() ? nullptr : found->second;
}

// The names come from an unordered set, so which two are shown is not fixed. Five typists give two
// names and "3 others".
std::string World::getTypingIndicatorString() const {
    std::vector<const std::string*> names;
    for (const std::string& name : typingPlayers) names.push_back(&name);
    switch (names.size()) {
    case 0: return "";
    case 1: return *names[0] + " is typing...";
    case 2: return *names[0] + " and " + *names[1] + " are typing...";
    default:
        return *names[0] + ", " + *names[1] + ", and " + std::to_string(names.size() - 2) + " others are typing...";
    }
}

// Belt views ------------------------------------------------------------------

void World::advanceBeltViews() {
    std::unique_lock<std::shared_mutex> lock(beltViewLock);
    // The size alone would miss one view dropped and another added between two steps, which would
    // leave a dangling pointer in the list; the flag set by eraseBeltView covers that case.
    if (beltViewPassStale || beltViewPass.size() != beltViews.size()) {
        beltViewPass.clear();
        beltViewPass.reserve(beltViews.size());
        for (auto& [id, view] : beltViews) beltViewPass.push_back(&view);
        beltViewPassStale = false;
    }
    // The views lie all over the heap: the next ones are fetched while one
    // advances, far enough ahead to cover a trip to memory (a view's step is
    // short), with the line after the step count that every sixth step reads.
    constexpr size_t ahead = 24;
    const size_t count = beltViewPass.size();
    for (size_t k = 0; k < count; ++k) {
#if defined(__GNUC__)
        if (k + ahead < count) {
            const char* next = reinterpret_cast<const char*>(beltViewPass[k + ahead]);
            __builtin_prefetch(next, 1);
            __builtin_prefetch(next + 64, 1);
        }
#endif
        BeltView& view = *beltViewPass[k];
        if (view.running) view.advance();
    }
}

void World::eraseBeltView(uint64_t beltId) {
    if (beltViews.erase(beltId) != 0) {
        beltViewPassStale = true;
        ++beltViewDrops;
    }
    // Done even when no view was found, as sprite nodes are kept in a map of their own.
    eraseBeltViewSprite(beltId);
}

void World::onWalkingOverBelt(const Position& position, PhysicsEntity& entity) const {
    std::shared_lock<std::shared_mutex> lock(beltViewLock);
    for (const auto& [id, view] : beltViews)
        if (view.running && view.belt.getBlockOffset(position)) carryAlongBelt(entity, view.belt.side);
}

void World::carryAlongBelt(PhysicsEntity& entity, Side side) {
    // 1/48 block in 32.32 fixed point, truncated towards zero.
    constexpr long long perStepRaw = 89478485;
    fixed3 motion{fixed(), fixed(), fixed()};
    // The other two axes stay at zero. Applying the sign after the truncation gives both
    // directions the same speed.
    motion[side.axis()] = fixed::fromRaw(perStepRaw * side.sign());
    entity.setCarrierVelocity(motion);
}

// Returns a copy because a reference would outlive the shared lock, and the world thread could
// then change or drop the view under the reader.
std::optional<BeltView> World::getBeltView(uint64_t beltId) const {
    std::shared_lock<std::shared_mutex> lock(beltViewLock);
    auto found = beltViews.find(beltId);
    if (found == beltViews.end()) return std::nullopt;
    return found->second;
}

// The test for an existing id keeps one node per belt, so calling this again for the same belt
// does nothing.
void World::assignBeltViewSprite(uint64_t beltId) {
    if (!chunkWindow || beltViewSpriteIds.count(beltId)) return;
    beltViewSpriteIds[beltId] = chunkWindow->createTreeNode(0x80000000);
}

void World::eraseBeltViewSprite(uint64_t beltId) {
    auto found = beltViewSpriteIds.find(beltId);
    if (!chunkWindow || found == beltViewSpriteIds.end()) return;
    chunkWindow->releaseTreeNode(found->second);
    beltViewSpriteIds.erase(found);
}

void World::setChunkWindow(std::unique_ptr<IChunkWindow> window) {
    std::unique_ptr<IChunkWindow> old;
    {
        std::unique_lock<std::shared_mutex> lock(beltViewLock);
        // Old ids must go with the old window: assignBeltViewSprite skips belts that have an id,
        // and they would get no node in the new one.
        beltViewSpriteIds.clear();
        old = std::exchange(chunkWindow, std::move(window));
    }
    // The old window goes outside the lock: its teardown may ask the world.
}

void World::onWindowInitDone() {
    std::unique_lock<std::shared_mutex> lock(beltViewLock);
    for (const auto& [id, view] : beltViews) assignBeltViewSprite(id);
}

uint32_t World::getBeltSprite(const Position& position) const {
    // Sprite nodes exist only in a world a chunk window shows.
    if (!chunkWindow) return 0;
    std::shared_lock<std::shared_mutex> lock(beltViewLock);
    for (const auto& [id, view] : beltViews) {
        if (!view.belt.getBlockOffset(position)) continue;
        auto sprite = beltViewSpriteIds.find(id);
        // A belt view without a node breaks the rule that each view gets one while a window is
        // set, so this ends the process; getBeltViewSprite answers empty instead.
        if (sprite == beltViewSpriteIds.end())
            crash("World::getBeltSprite: A sprite was not allocated to an existing belt.");
        return sprite->second;
    }
    return 0;
}

std::optional<uint32_t> World::getBeltViewSprite(uint64_t beltId) const {
    std::shared_lock<std::shared_mutex> lock(beltViewLock);
    auto found = beltViewSpriteIds.find(beltId);
    if (found == beltViewSpriteIds.end()) return std::nullopt;
    return found->second;
}

size_t World::getNumBeltViews() const {
    std::shared_lock<std::shared_mutex> lock(beltViewLock);
    return beltViews.size();
}
