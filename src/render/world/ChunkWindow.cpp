/*
 * Brings the chunks of a box around the player into the voxel tree and runs the particle pool
 * their effects emit into. The world view reports chunks entering the box; each starts its grid
 * and waits in one of 32 buckets by distance, while chunks submitted from other threads wait in a
 * locked list that the next update empties. An update then encodes from the nearest bucket
 * outwards until its count or time runs out. A chunk leaving the box is detached at once, but its
 * bucket entry stays until a pass over the buckets meets it. On teardown the chunks go first, and
 * then the window waits for its encoders.
 */
#include "render/world/ChunkWindow.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "World/Chunk.h"
#include "World/World.h"
#include "core/ILightingStage.h"
#include "core/Format.h"
#include "core/Log.h"
#include "entities/Player.h"
#include "platform/Clock.h"
#include "platform/Sdl.h"
#include "render/GraphicsContext.h"
#include "render/world/ChunkEncoder.h"
#include "render/world/ChunkSubtree.h"
#include "render/world/GPUMirroredArray.h"

namespace chunk_window_detail {

std::shared_ptr<Vk::Device> deviceOfContext() {
    return GraphicsContext::instance ? GraphicsContext::instance->getDevice() : nullptr;
}

// A slot no particle holds: all zero bytes, as no emitted particle starts
// when it ends.
bool isFreeSlot(const ParticlesStage::Particle& particle) { return particle.startTime == particle.endTime; }

} // namespace chunk_window_detail

ChunkWindow::ChunkWindow(World& world, std::shared_ptr<Player> player, std::shared_ptr<ILightingStage> lighting)
    : world(world), player(std::move(player)), lighting(std::move(lighting)), tree(chunk_window_detail::deviceOfContext()),
      view(world) {
    // Turns a squared distance, counted in squares of 16 blocks, into whole chunk lengths: entry
    // 10 is 3, since 10 lies between 3² and 4², and entries 961 to 1023 are 31, the last bucket.
    for (size_t i = 0; i < distanceBucket.size(); ++i)
        distanceBucket[i] = static_cast<uint8_t>(std::min<size_t>(static_cast<size_t>(std::sqrt(double(i))), 31));
    if (std::shared_ptr<Vk::Device> device = chunk_window_detail::deviceOfContext())
        gpuParticles = std::make_unique<GPUMirroredArray<Particle>>(device);
    // The point setVisibleBox measures from to tell when the waiting chunks need sorting again.
    priorityOrigin = getPlayerPosition();
}

ChunkWindow::~ChunkWindow() {
    // Chunks still shown give back their nodes and lights before the tree goes.
    purge();
    // Has to come before the body ends, as the members that encoders on other threads still use
    // are destroyed right after it.
    awaitEncoders();
}

void ChunkWindow::noteEncoderMade() {
    std::lock_guard<std::mutex> lock(encodersMutex);
    ++liveEncoders;
}

// Notifies while still holding the lock, so awaitEncoders cannot see the count reach zero and let
// the window go while the condition variable is in use here. Each call must match an earlier
// noteEncoderMade, as the count is unsigned.
void ChunkWindow::noteEncoderGone() {
    std::lock_guard<std::mutex> lock(encodersMutex);
    if (--liveEncoders == 0) encodersGone.notify_all();
}

// Swaps the list out under the lock and detaches afterwards, so a worker submitting a chunk waits
// only for the swap and not for the detaching.
void ChunkWindow::detachSubmitted() {
    std::vector<std::shared_ptr<Chunk>> taken;
    {
        std::lock_guard<std::mutex> lock(submittedMutex);
        taken.swap(submittedChunks);
    }
    for (std::shared_ptr<Chunk>& chunk : taken) {
        chunk->inEncodingQueue = false;
        chunk->detach();
    }
}

void ChunkWindow::awaitEncoders() {
    // Grid and load tasks still queued hold their encoders, which use this
    // window and its world; a load that ends meanwhile submits its chunk,
    // whose encoder is let go here.
    std::unique_lock<std::mutex> lock(encodersMutex);
    // The lock is dropped round detachSubmitted because an encoder let go there counts itself out
    // through the same mutex. The wait is cut into 10 ms pieces since a newly submitted chunk does
    // not notify, yet has to be detached before the count can reach zero.
    while (liveEncoders != 0) {
        lock.unlock();
        detachSubmitted();
        lock.lock();
        encodersGone.wait_for(lock, std::chrono::milliseconds(10), [this] { return liveEncoders == 0; });
    }
}

glm::dvec3 ChunkWindow::getPlayerPosition() const {
    if (!player) return glm::dvec3(0.0);
    const auto& p = player->getPosition();
    return {static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)};
}

std::shared_ptr<IChunkEncoder> ChunkWindow::createEncoder(std::shared_ptr<Chunk> chunk) {
    return std::make_shared<ChunkEncoder>(*this, *chunk);
}

// Only stores the chunk; whether it is queued or detached is decided on the render thread by
// checkReadyChunks in the next update.
void ChunkWindow::submitGeneratedChunk(std::shared_ptr<Chunk> chunk) {
    std::lock_guard<std::mutex> lock(submittedMutex);
    submittedChunks.push_back(std::move(chunk));
}

// Queues the chunk straight away, without waiting for its grid: checkEncodingChunks asks again in
// each pass that reaches it until the encoding succeeds. A chunk outside the box is ignored.
void ChunkWindow::submitReceivedChunk(std::shared_ptr<Chunk> chunk) {
    if (!isChunkInView(*chunk)) return;
    ChunkHandle handle = ChunkHandle::retain(world, chunk);
    chunk->beginGridGeneration(*this);
    pushEncodingChunk(handle);
}

void ChunkWindow::addChunkWithEffects(std::shared_ptr<Chunk> chunk) {
    if (isChunkInView(*chunk)) effectChunks.push_back(std::move(chunk));
}

// Both comparisons are strict, so a chunk that merely touches the box is outside: with x from 0 to
// 32, origins 0 and 16 are in, while -16 and 32 are out. For origins on multiples of 16 the empty
// box at 0 holds nothing, which detachAll relies on.
bool ChunkWindow::isChunkInView(const Chunk& chunk) const {
    const Chunk::Position& o = chunk.getPosition();
    return visibleBox.minX < o.x + 16 && o.x < visibleBox.maxX && visibleBox.minY < o.y + 16 &&
           o.y < visibleBox.maxY && visibleBox.minZ < o.z + 16 && o.z < visibleBox.maxZ;
}

// Measures from the chunk's lowest corner, not its centre. A corner 48 blocks away along x alone
// gives 2304 / 256 = 9 and so bucket 3.
int ChunkWindow::getEncodingBucket(const Chunk& chunk) const {
    const glm::dvec3 p = getPlayerPosition();
    const Chunk::Position& o = chunk.getPosition();
    const double dx = static_cast<double>(static_cast<int>(o.x)) - p.x;
    const double dy = static_cast<double>(static_cast<int>(o.y)) - p.y;
    const double dz = static_cast<double>(static_cast<int>(o.z)) - p.z;
    const double squared = static_cast<double>(static_cast<float>(dx * dx + dy * dy + dz * dz));
    const double lengths = std::floor(squared / 256.0);
    // Checked before the cast, since converting a double that size_t cannot hold is undefined. The
    // negated test also catches a NaN, which lands in the last bucket with everything far away.
    const size_t i = lengths >= 1023.0 || !(lengths >= 0.0) ? 1023 : static_cast<size_t>(lengths);
    return distanceBucket[i];
}

void ChunkWindow::pushEncodingChunk(const ChunkHandle& handle) {
    encodingBuckets[getEncodingBucket(*handle)].push_back(handle);
    handle->inEncodingQueue = true;
}

// Fills the gap with the last handle, so a bucket keeps no order inside itself and a caller
// looping over it must look at the same index again. The handle removed may be the last thing
// holding its chunk.
void ChunkWindow::removeSwapLast(std::vector<ChunkHandle>& bucket, size_t index) {
    // Never assigns an entry to itself: that would give back its count first.
    if (index + 1 != bucket.size()) bucket[index] = bucket.back();
    bucket.pop_back();
}

// Floor rather than truncation keeps the player's chunk right below zero: x = -0.5 lies in the
// chunk at -16, not the one at 0. For a player at x = 40 and a chunk at x = 0 the difference is
// -32, two rings. Height is left out, as the drawn distance cuts only x and y.
int ChunkWindow::ringOf(const Chunk& chunk) const {
    const glm::dvec3 p = getPlayerPosition();
    const Chunk::Position& o = chunk.getPosition();
    const int dx = static_cast<int>(o.x) - static_cast<int>(std::floor(p.x / 16.0)) * 16;
    const int dy = static_cast<int>(o.y) - static_cast<int>(std::floor(p.y / 16.0)) * 16;
    return std::max(std::abs(dx), std::abs(dy)) / 16;
}

void ChunkWindow::setVisibleBox(const Box& asked) {
    // Kept uncut, so that checkEncodingChunks can apply a new drawn distance to the same request.
    requestedBox = asked;
    Box box = asked;
    if (drawnDistance && !(asked == Box(0, 0, 0, 0, 0, 0))) {
        const glm::dvec3 p = getPlayerPosition();
        const int cx = static_cast<int>(std::floor(p.x / 16.0)) * 16, cy = static_cast<int>(std::floor(p.y / 16.0)) * 16;
        // With a drawn distance of 2 and the player at x = 40, the player's chunk starts at 32 and
        // the box runs from 0 to 80 at most: five chunks, two on each side of the player's.
        const int reach = *drawnDistance * 16;
        const int minX = std::max<int>(asked.minX, cx - reach), maxX = std::min<int>(asked.maxX, cx + 16 + reach);
        const int minY = std::max<int>(asked.minY, cy - reach), maxY = std::min<int>(asked.maxY, cy + 16 + reach);
        // A request lying wholly beyond the reach would give a maximum below its minimum; it
        // becomes an empty box instead.
        box = Box(minX, minY, asked.minZ, std::max(minX, maxX), std::max(minY, maxY), asked.maxZ);
    }
    if (box == visibleBox) return;
    const glm::dvec3 d = getPlayerPosition() - priorityOrigin;
    // 1024 is 32 squared: the queue is sorted again once the player is more than 32 blocks from
    // where it was last sorted. This still tests against the old box; chunks only the new one
    // leaves out are dropped when checkEncodingChunks meets them.
    if (d.x * d.x + d.y * d.y + d.z * d.z > 1024.0) reprioritiseEncodingChunks();
    // Set before the view gets the new box, because onChunkRetained tests its chunk against it.
    visibleBox = box;
    view.setRetainBox(
        box, [this](Chunk& chunk) { onChunkRetained(chunk); }, [this](Chunk& chunk) { onChunkReleased(chunk); });
}

void ChunkWindow::onChunkRetained(Chunk& chunk) {
    if (!chunk.isReady() || chunk.hasEncoder()) return;
    std::shared_ptr<Chunk> shared = chunk.shared_from_this();
    if (!isChunkInView(chunk)) return;
    ChunkHandle handle = ChunkHandle::retain(world, shared);
    chunk.beginGridGeneration(*this);
    pushEncodingChunk(handle);
}

void ChunkWindow::onChunkReleased(Chunk& chunk) {
    if (chunk.hasBlockEffects()) {
        auto found = std::find_if(effectChunks.begin(), effectChunks.end(),
                                  [&](const std::shared_ptr<Chunk>& c) { return c.get() == &chunk; });
        if (found != effectChunks.end()) {
            *found = std::move(effectChunks.back());
            effectChunks.pop_back();
        }
    }
    chunk.detach();
}

// Every chunk is measured from the same position, so one moved to a later bucket is met again
// there and stays. The copy goes into the other bucket before the old entry is removed, which
// keeps the chunk held throughout.
void ChunkWindow::reprioritiseEncodingChunks() {
    priorityOrigin = getPlayerPosition();
    for (int i = 0; i < bucketCount; ++i) {
        std::vector<ChunkHandle>& bucket = encodingBuckets[i];
        for (size_t k = 0; k < bucket.size();) {
            Chunk& chunk = *bucket[k];
            if (!isChunkInView(chunk)) {
                chunk.inEncodingQueue = false;
                removeSwapLast(bucket, k);
                continue;
            }
            const int b = getEncodingBucket(chunk);
            if (b != i) {
                encodingBuckets[b].push_back(bucket[k]);
                removeSwapLast(bucket, k);
                continue;
            }
            ++k;
        }
    }
}

// The order matters: dead particles give up their slots before effects ask for new ones, and
// submitted chunks are queued before the encoding pass, so that they can be shown and run their
// effects in the same update.
void ChunkWindow::update() {
    releaseDeadParticles();
    checkReadyChunks();
    checkEncodingChunks();
    for (size_t i = 0; i < effectChunks.size();) {
        Chunk& chunk = *effectChunks[i];
        const Chunk::Position& o = chunk.getPosition();
        // In eighths of a block, so a chunk at x = 16 gives 128. emitParticle stamps this on each
        // particle, so it has to be set before the chunk's effects run.
        effectOrigin = glm::ivec3(static_cast<int>(o.x), static_cast<int>(o.y), static_cast<int>(o.z)) * 8;
        chunk.updateEffects(*this);
        if (!chunk.hasBlockEffects()) {
            effectChunks[i] = std::move(effectChunks.back());
            effectChunks.pop_back();
            continue;
        }
        ++i;
    }
    // The weather's particles are placed relative to the player instead. Floor keeps the rounding
    // even across zero: -0.1 blocks gives -1, not 0.
    const glm::dvec3 p = getPlayerPosition();
    effectOrigin = glm::ivec3(static_cast<int>(std::floor(p.x * 8)), static_cast<int>(std::floor(p.y * 8)),
                              static_cast<int>(std::floor(p.z * 8)));
    world.getWeather().applyEffects(*this);
}

void ChunkWindow::checkReadyChunks() {
    std::vector<std::shared_ptr<Chunk>> taken;
    {
        std::lock_guard<std::mutex> lock(submittedMutex);
        taken.swap(submittedChunks);
    }
    for (std::shared_ptr<Chunk>& chunk : taken) {
        if (chunk->getHandleCount() != 0 && isChunkInView(*chunk)) {
            pushEncodingChunk(ChunkHandle::retain(world, chunk));
        } else if (!chunk->inEncodingQueue) {
            // Not shown now: its encoder goes, so that the chunk is encoded
            // afresh should it enter the box later (retaining a chunk that
            // still had an encoder would skip it).
            chunk->detach();
        }
    }
}

// Stops after 32 chunks or once the time budget is spent. The clock is read only after a success,
// so a slow first chunk still gets through; chunks that are not ready count towards neither limit.
void ChunkWindow::checkEncodingChunks() {
    int encoded = 0;
    const uint64_t start = platform::steadyMillis();
    for (int i = 0; i < bucketCount && encoded < encodesPerUpdate; ++i) {
        std::vector<ChunkHandle>& bucket = encodingBuckets[i];
        for (size_t k = 0; k < bucket.size() && encoded < encodesPerUpdate;) {
            Chunk& chunk = *bucket[k];
            if (!isChunkInView(chunk)) {
                // Holds the chunk past the removal of its handle, as detach is still to be called
                // on it.
                std::shared_ptr<Chunk> held = bucket[k];
                chunk.inEncodingQueue = false;
                removeSwapLast(bucket, k);
                held->detach();
                continue;
            }
            // A tree past what the device can hold would end the game: the
            // drawn distance shrinks to the ring inside the farthest chunk
            // encoded or waiting here, which lets go of the chunks past it.
            // Where it cannot shrink, nearer chunks stay shown and the rest
            // wait until some leave the view.
            if (!tree.hasRoomFor(ChunkSubtree::maxOwnedNodes + 16 + treeHeadroom)) {
                // With the farthest chunk in ring 6 the view is drawn to 5. The distance never
                // goes below 1 this way, and it must be smaller than the present one, so each cut
                // makes progress.
                const int ring = std::max(ringOf(chunk), farthestRing);
                if (ring >= 2 && (!drawnDistance || ring - 1 < *drawnDistance)) {
                    drawnDistance = ring - 1;
                    farthestRing = 0;
                    Log::warn(formatString("The voxel tree is full ($+ nodes): the view is drawn to $+ chunk$+.",
                                           tree.nodeLimit(), *drawnDistance, *drawnDistance == 1 ? "" : "s"));
                    // This may reorder the buckets being walked and let go of chunks in them, so
                    // the pass ends here and the next update starts afresh.
                    setVisibleBox(requestedBox);
                    return;
                }
                if (!treeFullNoted)
                    Log::warn(formatString("The voxel tree is full ($+ nodes): chunks further away are not drawn.",
                                           tree.nodeLimit()));
                treeFullNoted = true;
                // The room asked for is the same for each chunk, so trying the ones further on
                // would not help.
                return;
            }
            if (chunk.tryEncodeIntoSVO()) {
                farthestRing = std::max(farthestRing, ringOf(chunk));
                std::shared_ptr<Chunk> held = bucket[k];
                chunk.inEncodingQueue = false;
                removeSwapLast(bucket, k);
                if (held->hasBlockEffects()) effectChunks.push_back(held);
                ++encoded;
                if (platform::steadyMillis() - start >= encodeBudgetMs) return;
                continue;
            }
            ++k;
        }
    }
}

void ChunkWindow::detachAll() {
    if (!(visibleBox == Box(0, 0, 0, 0, 0, 0))) setVisibleBox(Box(0, 0, 0, 0, 0, 0));
    effectChunks.clear();
}

// The buckets are cleared after detachAll because releasing a chunk leaves its bucket entry in
// place. The player goes last, as the steps before still measure from its position.
void ChunkWindow::purge() {
    detachAll();
    for (std::vector<ChunkHandle>& bucket : encodingBuckets) {
        for (ChunkHandle& handle : bucket) {
            handle->inEncodingQueue = false;
            handle->detach();
        }
        bucket.clear();
    }
    detachSubmitted();
    player.reset();
}

// Particles ---------------------------------------------------------------------

void ChunkWindow::writeParticle(uint64_t slot, const Particle& particle) {
    // The host copy and the device copy change together, so a slot number means the same in both.
    // The slot is at most the pool's size; equal to it, the pool grows by one.
    if (slot == particleMirror.size()) {
        particleMirror.push_back(particle);
        if (gpuParticles) gpuParticles->append(particle);
        return;
    }
    particleMirror[slot] = particle;
    if (gpuParticles) gpuParticles->replace(slot, particle);
}

void ChunkWindow::emitParticle(const IParticleEmitter::Particle& p) {
    Particle record;
    record.position = p.position;
    record.velocity = p.velocity;
    record.acceleration = p.acceleration;
    record.startSize = p.startSize;
    record.endSize = p.endSize;
    record.startColor = p.startColor;
    record.endColor = p.endColor;
    record.startTime = static_cast<uint32_t>(sdl::ticksAt(p.startTime));
    record.endTime = static_cast<uint32_t>(sdl::ticksAt(p.endTime));
    emitParticle(record);
}

void ChunkWindow::emitParticle(Particle particle) {
    particle.origin = effectOrigin;
    // Equal times are the mark of a free slot, so such a particle would be taken for an empty one.
    if (particle.startTime == particle.endTime) crash("Particle spawned with the same start and end times!");
    uint64_t slot = particleMirror.size();
    // The pool grows only once this list has run out. With five slots left and a list of 7 and
    // then 2, this particle takes slot 2; the next one discards 7, which was cut off, and is
    // appended as slot 5.
    while (!freeParticles.empty()) {
        const uint64_t free = freeParticles.back();
        freeParticles.pop_back();
        if (free < particleMirror.size() && chunk_window_detail::isFreeSlot(particleMirror[free])) {
            slot = free;
            break;
        }
    }
    if (slot == particleMirror.size() && particleMirror.size() >= maxParticles) {
        ++droppedParticles;
        if (!particleDropNoted)
            Log::warn(formatString("The particle pool is full ($+ particles): further particles are dropped.",
                                   maxParticles));
        particleDropNoted = true;
        return;
    }
    writeParticle(slot, particle);
    particleEnds.emplace_back(particle.endTime, slot);
    std::push_heap(particleEnds.begin(), particleEnds.end(), std::greater<>());
}

void ChunkWindow::releaseDeadParticles() {
    const uint64_t now = static_cast<uint32_t>(sdl::getTicks());
    bool released = false;
    while (!particleEnds.empty() && now >= particleEnds.front().first) {
        // Read before pop_heap, which moves the top entry to the back.
        const uint64_t slot = particleEnds.front().second;
        std::pop_heap(particleEnds.begin(), particleEnds.end(), std::greater<>());
        particleEnds.pop_back();
        writeParticle(slot, Particle());
        freeParticles.push_back(slot);
        released = true;
    }
    if (!released) return;
    // Only free slots at the end are cut. With slots 0 and 3 live out of six, the pool shrinks to
    // four, and slots 1 and 2 wait in the free list.
    uint64_t size = particleMirror.size();
    while (size > 0 && chunk_window_detail::isFreeSlot(particleMirror[size - 1])) --size;
    if (size == particleMirror.size()) return;
    particleMirror.resize(size);
    if (gpuParticles) gpuParticles->resize(size);
    // Nothing left to take again: the entries would all be skipped.
    if (size == 0) freeParticles.clear();
}

// Lights ----------------------------------------------------------------------

uint32_t ChunkWindow::addBlockLight(const LightSource& light) { return lighting->addLightSource(light); }
// The slot is the number addBlockLight returned. The window keeps no list of lights, so whoever
// adds one has to release it.
void ChunkWindow::setBlockLight(uint32_t slot, const LightSource& light) { lighting->setLightSource(slot, light); }
void ChunkWindow::releaseBlockLight(uint32_t slot) { lighting->releaseLightSource(slot); }
