/*
 * Keeps a chunk's packed cells and the unpacked form that reads use in step, and passes both
 * between threads, disk, network and encoder. Single edits go through setBlockAndMeta(), which
 * updates the two forms together; whole contents arrive through takeContent(), which rebuilds the
 * read form. An edit first calls keepForSave(), so that a save already handed to a worker still
 * gets the bytes from before it, with one atomic deciding which side encodes. On the client, edits
 * reach the encoder directly once its grid is ready; until then they mark the grid outdated and
 * tryEncodeIntoSVO() starts another grid job.
 */
#include "World/Chunk.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

#include "World/IChunkEncoder.h"
#include "World/IChunkWindow.h"
#include "World/WorldGridNode.h"
#include "blocks/BlockRegistry.h"
#include "core/Async.h"
#include "core/Log.h"
#include "net/SharedChunkPayload.h"
#include "serial/SerialContainers.h"
#include "storage/DataUpdatePlanner.h"

const char* const Chunk::gridFileBaseName = "blocks.dat";
// Shared by all chunks whose indices are all 0, so these need no 4096-byte buffer. Its address
// also serves as a mark: setCellIndex() compares against it to know that a chunk must get its own
// buffer before a nonzero index is written.
const uint8_t Chunk::allZeroIndices[Chunk::cellCount] = {};

Chunk::Chunk(std::shared_ptr<WorldGridNode> node, Position position) : position(position), node(node) {}

Chunk::Chunk(const Chunk& other)
    : std::enable_shared_from_this<Chunk>(), position(other.position), palette(other.palette),
      paletteValues(other.paletteValues), cells(other.cells), loading(other.loading.load()), node(other.node) {
    // The pointer may be copied as it is when it is null or the shared zero table. When it points
    // into the other chunk's own buffer, the copy needs a buffer of its own, or it would see the
    // other's edits and dangle after its end.
    cellIndices = other.cellIndices;
    if (other.ownIndices && cellIndices == other.ownIndices.get()) {
        ownIndices = std::make_unique<uint8_t[]>(cellCount);
        std::memcpy(ownIndices.get(), other.ownIndices.get(), cellCount);
        cellIndices = ownIndices.get();
    }
}

Chunk::~Chunk() = default;

std::string Chunk::getGridFilePath() const {
    return WorldGridNode::makeBaseDir(0, position) + "/" + gridFileBaseName;
}

// Cells ---------------------------------------------------------------------

unsigned Chunk::rawCellWidth() const {
    // Ids run from 0 to total - 1, so the largest sets the width: with 300 blocks, 299 takes 9
    // bits and a cell 17. A palette value with id 600 (600 << 8 = 153600) raises that to 18.
    size_t total = blockRegistry.getTotalBlocks();
    unsigned width = 8 + (total <= 1 ? 0 : static_cast<unsigned>(std::bit_width(total - 1)));
    // A world's block table may hold names this build does not register, with
    // ids above the registry's count: their cells must keep every bit.
    for (uint32_t k = 0; k < palette.getNumEntries(); ++k)
        width = std::max(width, static_cast<unsigned>(std::bit_width(paletteValues[k])));
    return std::min(width, DenseArray::maxBitsPerEntry);
}

// Three states are told apart by palette size and cell width: a palette in use, raw cells (no
// palette, width above 0), and an untouched chunk (neither). Both helpers at the top must run
// before the first change, since the save needs the old cells.
void Chunk::setBlockAndMeta(const glm::ivec3& local, int id, uint8_t meta) {
    keepForSave();
    dropNetworkPayload();
    uint32_t value = static_cast<uint32_t>(id) << 8 | meta;
    uint32_t index = cellIndexOf(local);
    uint32_t entries = palette.getNumEntries();
    if (entries != 0) {
        auto end = paletteValues.begin() + entries;
        // Searches the unpacked values and stops at the entry count: the slots past it hold 0 and
        // would otherwise be found as a value 0 that the palette does not have.
        auto found = std::find(paletteValues.begin(), end, value);
        if (found != end) {
            uint32_t entry = static_cast<uint32_t>(found - paletteValues.begin());
            cells.set(index, entry);
            setCellIndex(index, entry);
        } else if (entries < maxPaletteEntries) {
            appendToPalette(value);
            cells.set(index, entries);
            setCellIndex(index, entries);
        } else {
            // For good: from now on a cell holds its value.
            const auto& values = paletteValues;
            // The order matters: the width is computed while the palette still has its entries,
            // and the lookup reads paletteValues before refreshReadForm() zeroes them. With the
            // palette cleared, that call sees raw cells and drops the byte indices, so the new
            // value is written to the packed cells alone.
            cells.transform(static_cast<uint8_t>(rawCellWidth()), [&values](uint32_t e) { return values[e]; });
            palette.clear(0, 0);
            refreshReadForm();
            cells.set(index, value);
        }
    } else if (cells.getBitsPerEntry() != 0) {
        cells.set(index, value);
    } else {
        // The other 4095 cells have index 0 and must go on reading as value 0, so 0 takes entry 0
        // and the new value entry 1.
        appendToPalette(0);
        appendToPalette(value);
        cells.set(index, 1);
        setCellIndex(index, 1);
    }
}

// Zeroes the buffer even when it already exists: one left from earlier content may hold old
// indices, as refreshReadForm() keeps it when it switches to the shared zero table.
void Chunk::useOwnZeroIndices() {
    if (!ownIndices) ownIndices = std::make_unique_for_overwrite<uint8_t[]>(cellCount);
    std::memset(ownIndices.get(), 0, cellCount);
    cellIndices = ownIndices.get();
}

// Tells the three forms apart by the same test as setBlockAndMeta(). Cells of width 0 all have
// index 0, which reads the palette's first entry, or 0 when there is no palette because the values
// were just cleared.
void Chunk::refreshReadForm() {
    uint32_t entries = palette.getNumEntries();
    paletteValues.fill(0);
    for (uint32_t k = 0; k < entries; ++k) paletteValues[k] = palette.get(k);
    if (entries == 0 && cells.getBitsPerEntry() != 0) {
        // Raw cells: read packed.
        cellIndices = nullptr;
        ownIndices.reset();
    } else if (cells.getBitsPerEntry() == 0) {
        cellIndices = allZeroIndices;
    } else {
        if (!ownIndices) ownIndices = std::make_unique_for_overwrite<uint8_t[]>(cellCount);
        cells.unpackBytes(ownIndices.get());
        cellIndices = ownIndices.get();
    }
}

void Chunk::appendToPalette(uint32_t value) {
    // Must come before the push, while the entry count is still the index of the new entry. The
    // caller makes sure that fewer than 128 entries are in use.
    paletteValues[palette.getNumEntries()] = value;
    palette.push(value);
}

void Chunk::takeContent(DenseArray&& newPalette, DenseArray&& newCells) {
    dropNetworkPayload();
    palette = std::move(newPalette);
    cells = std::move(newCells);
    refreshReadForm();
}

void Chunk::prefill(int id, uint8_t meta) {
    if (palette.getNumEntries() != 0 || cells.getBitsPerEntry() != 0)
        crash("Chunk::prefill() called on a chunk which already has data!");
    dropNetworkPayload();
    // One palette entry is enough: the cells stay at width 0, so each index is 0 and reads this
    // entry. Id 3 with meta 2 is stored as 3 << 8 | 2 = 770.
    appendToPalette(static_cast<uint32_t>(id) << 8 | meta);
}

bool Chunk::isValidContent(const DenseArray& palette, const DenseArray& cells) {
    uint32_t entries = palette.getNumEntries();
    if (cells.getNumEntries() != cellCount || entries > maxPaletteEntries) return false;
    if (entries == 0) return true;
    // Indices of fewer bits than the palette can hold need no look.
    unsigned width = cells.getBitsPerEntry();
    // Width 3 reaches index 7 at most, so 8 entries pass at once, while 7 entries need the scan
    // below for a stray 7. The bound on the width keeps the shift within 64 bits.
    if (width < 32 && (uint64_t(1) << width) <= entries) return true;
    uint32_t largest = 0;
    for (uint32_t k = 0; k < cellCount; ++k) largest = std::max(largest, cells.get(k));
    return largest < entries;
}

// Anchors -------------------------------------------------------------------

void Chunk::setAnchor(const glm::ivec3& local, const Position& machine) {
    // Anchors are part of the saved bytes, so changing them also has to preserve the handed-over
    // form first. An existing entry for the cell is overwritten, which keeps at most one per cell.
    keepForSave();
    uint16_t index = static_cast<uint16_t>(cellIndexOf(local));
    for (MachineAnchorEntry& entry : anchors) {
        if (entry.cellIndex == index) {
            entry.machine = machine;
            return;
        }
    }
    anchors.push_back({index, machine});
}

void Chunk::dumpComponents() {
    for (std::shared_ptr<WorldGridNode> at = getNode(); at; at = at->getParent()) at->dumpComponents();
}

std::optional<Chunk::Position> Chunk::getAnchor(const glm::ivec3& local) const {
    uint16_t index = static_cast<uint16_t>(cellIndexOf(local));
    for (const MachineAnchorEntry& entry : anchors)
        if (entry.cellIndex == index) return entry.machine;
    return std::nullopt;
}

void Chunk::clearAnchor(const glm::ivec3& local) {
    keepForSave();
    uint16_t index = static_cast<uint16_t>(cellIndexOf(local));
    auto found = std::find_if(anchors.begin(), anchors.end(),
                              [index](const MachineAnchorEntry& entry) { return entry.cellIndex == index; });
    if (found != anchors.end()) anchors.erase(found);
}

// Stored and network forms --------------------------------------------------

void Chunk::saveInto(std::vector<uint8_t>& out) const { serializeInto(out, palette, cells, monitors, anchors); }

// Saves into the plan directly, on the calling thread. A handed-over round first gets its bytes
// kept, because dropping saveRound ends the tracking that later edits rely on. A damaged chunk
// leaves its needsSaving flag cleared as well, without recording a generation.
void Chunk::save(DataUpdatePlanner& planner) {
    keepForSave();
    saveRound.reset();
    needsSaving = false;
    if (damaged) return;
    savedGeneration = planner.getCurrentGeneration();
    saveInto(planner.newFile(getGridFilePath()));
}

// Does nothing for a round that is still being filled: the chunk stays queued in it and further
// edits are simply included.
void Chunk::leaveHandedRound() {
    if (!saveRound || !saveRound->handedOver) return;
    // The worker may still be after the bytes of the round handed over.
    keepForSave();
    if (!damaged) savedGeneration = saveRound->generation;
    saveRound.reset();
}

void Chunk::setNeedsSaving(bool value) {
    if (value) leaveHandedRound();
    needsSaving = value;
}

void Chunk::queueForSave(std::shared_ptr<SaveRound> round) {
    // The old round must be left before saveRound is replaced, since its generation is read from
    // there for the bytes and for savedGeneration.
    leaveHandedRound();
    saveRound = std::move(round);
    needsSaving = true;
}

namespace {

// Claims the encoding of the generation: true for the caller that is to
// encode; false once the other side has done it, waiting while it does.
bool claimSnapshot(std::atomic<uint64_t>& snapshot, uint64_t busy, uint64_t generation) {
    uint64_t seen = snapshot.load(std::memory_order_acquire);
    for (;;) {
        if ((seen & ~busy) >= generation) {
            if (!(seen & busy)) return false;
            std::this_thread::yield();
            seen = snapshot.load(std::memory_order_acquire);
        } else if (snapshot.compare_exchange_weak(seen, generation | busy, std::memory_order_acquire)) {
            return true;
        }
    }
}

} // namespace

void Chunk::snapshotForRound(uint64_t generation) {
    if (!claimSnapshot(snapshotGeneration, snapshotBusy, generation)) return;
    keptBytes.clear();
    if (!damaged) saveInto(keptBytes);
    // Written before the release store below, which is what lets the worker read keptBytes and
    // keptGeneration without a lock. A damaged chunk publishes its generation too, with no bytes,
    // so the worker does not wait for it.
    keptGeneration = generation;
    snapshotGeneration.store(generation, std::memory_order_release);
}

bool Chunk::takeSavedBytes(uint64_t generation, std::vector<uint8_t>& out) {
    // Winning the claim means no edit has come since the hand-over, so the live cells are encoded
    // straight into `out`. An edit arriving meanwhile waits in snapshotForRound() until the store
    // below.
    if (claimSnapshot(snapshotGeneration, snapshotBusy, generation)) {
        if (!damaged) saveInto(out);
        snapshotGeneration.store(generation, std::memory_order_release);
        return !damaged;
    }
    // The world thread took them before its edit (or an earlier entry of
    // the round did).
    if (keptGeneration != generation) return false;
    // Marks the kept bytes as used up, so a second request for the same generation fails the test
    // above instead of returning an empty file.
    keptGeneration = 0;
    out = std::move(keptBytes);
    keptBytes = {};
    return !damaged;
}

size_t Chunk::deserializeSaved(const uint8_t* data, size_t length, std::string* problem) {
    auto fail = [problem](const char* text) -> size_t {
        if (problem) *problem = text;
        return 0;
    };
    // Decoded into temporaries, so that a failure in either array leaves the chunk's present cells
    // untouched.
    DenseArray newPalette, newCells;
    size_t used = deserialize(data, length, newPalette, newCells);
    if (used == 0) return fail("the cells do not decode");
    if (!isValidContent(newPalette, newCells)) return fail("the cells are not a chunk's");
    takeContent(std::move(newPalette), std::move(newCells));
    // The lists are swapped in only when read whole.
    if (!serial_detail::decodeNext(data, length, used, monitors)) return fail("the monitor list does not decode");
    if (!serial_detail::decodeNext(data, length, used, anchors)) return fail("the anchor list does not decode");
    return used;
}

void Chunk::toNetworkPayload(std::vector<uint8_t>& out) const { serializeInto(out, palette, cells); }

std::shared_ptr<SharedChunkPayload> Chunk::getSharedNetworkPayload() const {
    // Built on demand and reused until dropNetworkPayload() resets it at the next change of cells.
    // Holders of the old payload keep it alive through their own pointers.
    if (!networkPayload) {
        std::vector<uint8_t> form;
        toNetworkPayload(form);
        networkPayload = std::make_shared<SharedChunkPayload>(std::move(form));
    }
    return networkPayload;
}

size_t Chunk::fromNetworkPayload(const uint8_t* data, size_t length, IChunkWindow& window) {
    DenseArray newPalette, newCells;
    size_t used = deserialize(data, length, newPalette, newCells);
    if (used == 0 || !isValidContent(newPalette, newCells)) return 0;
    // Compared before takeContent() replaces the old arrays; an identical payload then spares 4096
    // block refreshes.
    bool changed = !(newPalette == palette) || !(newCells == cells);
    takeContent(std::move(newPalette), std::move(newCells));
    if (encoder && encoderReady.load()) {
        if (changed) refreshAllBlocks();
        return used;
    }
    bool wasLoading = loading.load();
    // Without a finished grid, the new cells may have missed the copies a running grid job took,
    // so the grid is marked for another run. Only the payload that ends loading submits the chunk;
    // later ones just replace the cells.
    gridOutdated.store(true);
    if (wasLoading) {
        loading.store(false, std::memory_order_release);
        window.submitReceivedChunk(shared_from_this());
    }
    return used;
}

// Readiness -------------------------------------------------------------------

void Chunk::markLoadingComplete() {
    gridOutdated.store(true);
    // The release store pairs with the acquire loads in isLoading() and isReady(): a thread that
    // sees false also sees the cells written before it.
    loading.store(false, std::memory_order_release);
}

// The answer is latched: once true, neither the loading flag nor the node is looked at again. A
// chunk without a living node depends on its own loading alone.
bool Chunk::isReady() {
    if (ready.load(std::memory_order_acquire)) return true;
    if (loading.load(std::memory_order_acquire)) return false;
    std::shared_ptr<WorldGridNode> holder = node.lock();
    if (holder && !holder->isReady()) return false;
    ready.store(true, std::memory_order_release);
    return true;
}

// Client encoder --------------------------------------------------------------

void Chunk::beginGridGeneration(IChunkWindow& window) {
    if (encoder) crash("Sanity check failed: Chunk::beginGridGeneration: encoder already exists.");
    encoder = window.createEncoder(shared_from_this());
    regenerateGrid();
}

void Chunk::regenerateGrid() {
    // Cleared before the copies are taken. An edit made while the job runs finds encoderReady
    // false and sets the flag again through onBlockUpdated(), so tryEncodeIntoSVO() will not
    // encode the stale grid.
    gridOutdated.store(false);
    encoderReady.store(false);
    std::shared_ptr<IChunkEncoder> gridEncoder = encoder;
    std::shared_ptr<Chunk> self = shared_from_this();
    float deadline = gridEncoder->getEncodingRelativeDeadline();
    // The job works on copies because the world thread may go on editing, and it holds the chunk
    // and encoder so both outlive it. encoderReady is set last, when the grid is complete.
    dispatchTask<GenericAsyncTask>(
        [gridEncoder, self, paletteCopy = palette, cellsCopy = cells] {
            gridEncoder->generateGrid(paletteCopy, cellsCopy);
            self->encoderReady.store(true);
        },
        deadline, AsyncTask::PriorityClass::Primary);
}

void Chunk::refreshAllBlocks() {
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) encoder->refreshBlock(Position(position.x + x, position.y + y, position.z + z));
}

void Chunk::onBlockUpdated(const glm::ivec3& local) {
    if (encoder && encoderReady.load())
        encoder->refreshBlock(Position(position.x + local.x, position.y + local.y, position.z + local.z));
    else
        gridOutdated.store(true);
}

// Unlike onBlockUpdated(), leaves gridOutdated alone: without a finished grid the request is
// dropped.
void Chunk::refreshBlock(const glm::ivec3& local) {
    if (encoder && encoderReady.load())
        encoder->refreshBlock(Position(position.x + local.x, position.y + local.y, position.z + local.z));
}

// False means try again later: either a grid job is still running, or the grid was outdated and a
// new job has just been started.
bool Chunk::tryEncodeIntoSVO() {
    if (!encoder) return true;
    if (!encoderReady.load()) return false;
    if (!gridOutdated.load()) {
        encoder->encode();
        return true;
    }
    regenerateGrid();
    return false;
}

bool Chunk::purgeVoxels() {
    if (!encoder) return true;
    // The encoder is still being filled by a job, so the caller has to ask again later.
    if (!encoderReady.load()) return false;
    detach();
    return true;
}

void Chunk::detach() {
    // Only the load job's hold on the encoder counts: a loaded chunk whose
    // grid node is still loading may have been encoded already.
    if (isLoading()) return;
    if (encoder) {
        encoder->detach();
        encoder.reset();
    }
}

bool Chunk::hasBlockEffects() const { return encoder && encoder->hasBlockEffects(); }

void Chunk::updateEffects(IChunkWindow& window) {
    if (encoder && encoderReady.load()) encoder->updateEffects(window);
}
