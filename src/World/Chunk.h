#pragma once
// The blocks of one 16 × 16 × 16 cube of the world. A cell holds the value
// (block id << 8) | meta, kept as an index into a palette of at most 128
// distinct values, or as the value itself (raw cells) once more occur. Cell
// index of local position (x, y, z): x + 16 y + 256 z.
//
// Beside the cells: the positions of the machines that watch the chunk, the
// anchors of multi-block parts in it, and the flags through which the world
// thread, the load job on a worker and the client's encoder hand it over.
// The world thread reads and edits cells only once the chunk is ready; the
// load job writes them only while it is loading.
//
// "blocks.dat": palette and cells (DenseArray serial form), the monitor
// count (u32) and monitors (x, y, z as i32), the anchor count (u32) and
// anchors (cell index u16, machine x, y, z as i32). The network payload is
// palette and cells only.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "core/DenseArray.h"
#include "core/ValueCodecs.h"
#include "serial/SerialGlm.h"
#include "serial/SerialRecord.h"

class DataUpdatePlanner;
class IChunkEncoder;
class IChunkWindow;
class SharedChunkPayload;
class WorldGridNode;

// One background save's plan: its generation, and whether it has gone to
// the worker (set on the world thread).
struct ChunkSaveRound {
    uint64_t generation = 0;
    bool handedOver = false;
};

class Chunk : public std::enable_shared_from_this<Chunk> {
public:
    using Position = glm::vec<3, cint<int>>;

    static constexpr int cellCount = 4096;
    static constexpr uint32_t maxPaletteEntries = 128;
    static const char* const gridFileBaseName;

    // The machine owning the multi-block part at a cell.
    struct MachineAnchorEntry {
        uint16_t cellIndex = 0;
        Position machine{0, 0, 0};
        SERIAL_FIELDS(cellIndex, machine)
    };

    // An empty chunk (every cell 0) at the corner `position`, held by `node`
    // (none for a chunk outside any grid).
    Chunk(std::shared_ptr<WorldGridNode> node, Position position);
    // Position, cells, the loading flag and node; nothing else.
    Chunk(const Chunk& other);
    Chunk& operator=(const Chunk&) = delete;
    ~Chunk();

    const Position& getPosition() const { return position; }
    // Empty when the chunk has no node or the node is gone.
    std::shared_ptr<WorldGridNode> getNode() const { return node.lock(); }
    // The debug dumps of the world components of the chunk's node and of
    // every node above it up to the root.
    void dumpComponents();
    // "wgrid/lvl0/x<x>/y<y>/z<z>/blocks.dat": the directory of the level-0
    // node at the chunk's corner.
    std::string getGridFilePath() const;

    // Cells, by local position; each coordinate's low 4 bits count.
    std::pair<int, uint8_t> getBlockAndMeta(const glm::ivec3& local) const {
        uint32_t index = cellIndexOf(local);
        uint32_t value = cellIndices ? paletteValues[cellIndices[index]] : cells.get(index);
        return {static_cast<int>(value >> 8), static_cast<uint8_t>(value)};
    }
    // Notifies nobody; callers call onBlockUpdated.
    void setBlockAndMeta(const glm::ivec3& local, int id, uint8_t meta);
    // Makes every cell (id, meta) in a chunk that never held anything else.
    void prefill(int id, uint8_t meta);
    const DenseArray& getPalette() const { return palette; }
    const DenseArray& getCells() const { return cells; }

    // Multi-block anchors, at most one per cell.
    void setAnchor(const glm::ivec3& local, const Position& machine);
    std::optional<Position> getAnchor(const glm::ivec3& local) const;
    void clearAnchor(const glm::ivec3& local);
    const std::vector<MachineAnchorEntry>& getAnchors() const { return anchors; }
    // The machines watching the chunk, kept and saved here, edited by their
    // chunk-monitor components.
    std::vector<glm::ivec3>& getMonitors() {
        keepForSave();
        return monitors;
    }
    const std::vector<glm::ivec3>& getMonitors() const { return monitors; }

    // Appends the "blocks.dat" form.
    void saveInto(std::vector<uint8_t>& out) const;
    // Writes "blocks.dat" into the plan and records the plan's generation. A
    // damaged chunk writes nothing: its stored entry stays as it was.
    void save(DataUpdatePlanner& planner);
    // Background saves. A save round is the plan of one generation; the
    // world queues a changed chunk into the current round and hands the
    // round's chunks to a worker, which encodes them there. Until the worker
    // has taken a chunk's bytes, the chunk's first edit (on the world thread)
    // encodes it itself, so the round holds the chunk as it was when handed.
    using SaveRound = ChunkSaveRound;
    // Queues the chunk into the round (world thread).
    void queueForSave(std::shared_ptr<SaveRound> round);
    // On the worker: the chunk's "blocks.dat" bytes as of the hand-over of
    // the round of this generation, into `out`. False when there are none to
    // write: a damaged chunk, or bytes already taken for this round.
    bool takeSavedBytes(uint64_t generation, std::vector<uint8_t>& out);

    // Reads "blocks.dat". The cells (palette and cells together), then the
    // monitors, then the anchors are each taken only when whole and valid; at
    // the first part that is not, reading stops and the answer is 0 (false),
    // the parts before it taken, the others as they were, and `problem` (when
    // given) names that part. Else the bytes used.
    size_t deserializeSaved(const uint8_t* data, size_t length, std::string* problem = nullptr);
    bool deserializeSaved(const std::vector<uint8_t>& bytes) { return deserializeSaved(bytes.data(), bytes.size()) != 0; }
    // A chunk whose stored form did not read whole: never saved over.
    void markDamaged() { damaged = true; }
    bool isDamaged() const { return damaged; }

    // Appends palette and cells.
    void toNetworkPayload(std::vector<uint8_t>& out) const;
    // The network form of the cells as they are now, shared by every
    // connection that sends them and compressed once; made at the first call
    // after a change. On the world's thread, once the chunk is loaded.
    std::shared_ptr<SharedChunkPayload> getSharedNetworkPayload() const;
    // The client's receiving side: a payload that is cut short or not a
    // chunk (cell count other than 4096, more than 128 palette entries, a
    // palette index outside the palette) is refused whole (0). Else the bytes
    // used: the cells are taken, and either the encoder refreshes every block
    // (it has a grid and the cells changed) or, on the first payload, the
    // chunk completes loading and goes to the window.
    size_t fromNetworkPayload(const uint8_t* data, size_t length, IChunkWindow& window);

    // Readiness and lifetime.
    void markLoadingComplete();
    bool isLoading() const { return loading.load(std::memory_order_acquire); }
    // Loaded, and every grid node above it loaded.
    bool isReady();
    bool isPurged() const { return purged.load(); }
    // Set by the world when it purges the chunk; the load job then does nothing.
    void markPurged() { purged.exchange(true); }
    int getHandleCount() const { return handleCount; }
    bool isInPurgeQueue() const { return inPurgeQueue; }
    int getPurgePass() const { return purgePass; }
    // Queued and not yet handed to a save.
    bool getNeedsSaving() const { return needsSaving && !(saveRound && saveRound->handedOver); }
    void setNeedsSaving(bool value);
    // The generation of the plan that holds its latest saved form.
    std::optional<uint64_t> getSavedGeneration() const {
        if (saveRound && saveRound->handedOver && !damaged) return saveRound->generation;
        return savedGeneration;
    }
    bool isGridOutdated() const { return gridOutdated.load(); }
    bool isEncoderReady() const { return encoderReady.load(); }
    // The chunk window's own mark.
    bool inEncodingQueue = false;

    // The client encoder; each does nothing useful without one.
    bool hasEncoder() const { return encoder != nullptr; }
    void beginGridGeneration(IChunkWindow& window);
    void onBlockUpdated(const glm::ivec3& local);
    void refreshBlock(const glm::ivec3& local);
    // True once the chunk's voxels are encoded (or it has no encoder).
    bool tryEncodeIntoSVO();
    // True once the chunk may go as far as the encoder is concerned.
    bool purgeVoxels();
    // Takes the encoder out of the window and drops it, unless the load job
    // still holds it (the chunk is loading).
    void detach();
    bool hasBlockEffects() const;
    void updateEffects(IChunkWindow& window);

    // Whether palette and cells are a chunk's: 4096 cells, at most 128
    // palette entries, and with a palette every cell an index into it.
    static bool isValidContent(const DenseArray& palette, const DenseArray& cells);

    static uint32_t cellIndexOf(const glm::ivec3& local) {
        return static_cast<uint32_t>((local.x & 15) + ((local.y & 15) << 4) + ((local.z & 15) << 8));
    }

private:
    friend class World;
    friend class ChunkHandle;
    friend class WorldGridNode;
    friend class ChunkLoadTask;

    // Before an edit: while a handed-over round still needs the chunk's
    // bytes, they are taken now.
    void keepForSave() {
        if (saveRound && saveRound->handedOver) [[unlikely]]
            snapshotForRound(saveRound->generation);
    }
    // The cells change: the shared network form of the old ones goes.
    void dropNetworkPayload() {
        if (networkPayload) [[unlikely]]
            networkPayload.reset();
    }
    // Leaves a round already handed to the worker, its bytes kept for it
    // and its generation recorded as the chunk's saved one.
    void leaveHandedRound();
    // The world thread's side: encodes the chunk for the round unless the
    // worker has (waiting while it does) and keeps the bytes for it.
    void snapshotForRound(uint64_t generation);

    // Starts a grid job on copies of palette and cells.
    void regenerateGrid();
    void refreshAllBlocks();
    void appendToPalette(uint32_t value);
    // Records a palette index beside the packed cells. Inline: it runs on
    // every cell write.
    void setCellIndex(uint32_t index, uint32_t entry) {
        if (cellIndices == allZeroIndices) {
            if (entry == 0) return;
            useOwnZeroIndices();
        }
        ownIndices[index] = static_cast<uint8_t>(entry);
    }
    void useOwnZeroIndices();
    // Rebuilds the palette values and cell indices from palette and cells.
    void refreshReadForm();
    // Takes a palette and cells known to be valid.
    void takeContent(DenseArray&& newPalette, DenseArray&& newCells);
    // The bits a raw cell needs: 8 for the meta plus enough for every
    // registered block id and for every value the palette holds.
    unsigned rawCellWidth() const;

    Position position;
    std::atomic<bool> gridOutdated{true};
    std::optional<uint64_t> savedGeneration;
    bool needsSaving = false;
    int handleCount = 0;
    int purgePass = 0;
    bool inPurgeQueue = false;
    std::vector<glm::ivec3> monitors;
    std::atomic<bool> purged{false};
    DenseArray palette;
    // The palette's values unpacked, for cell reads and look-ups; 0 past its
    // entries, so that an empty chunk reads value 0 through entry 0.
    std::array<uint32_t, maxPaletteEntries> paletteValues{};
    DenseArray cells{0, cellCount};
    // The cells' palette indices, one byte each, kept beside the packed cells
    // so that a read is two plain loads. Points at allZeroIndices while every
    // index is 0, at ownIndices once one is not, and is null with raw cells,
    // which are read packed.
    const uint8_t* cellIndices = allZeroIndices;
    std::unique_ptr<uint8_t[]> ownIndices;
    static const uint8_t allZeroIndices[cellCount];
    std::vector<MachineAnchorEntry> anchors;
    std::atomic<bool> loading{true};
    std::atomic<bool> ready{false};
    std::weak_ptr<WorldGridNode> node;
    std::shared_ptr<IChunkEncoder> encoder;
    std::atomic<bool> encoderReady{false};
    bool damaged = false;
    // The round the chunk was last queued into (world thread).
    std::shared_ptr<SaveRound> saveRound;
    // The newest generation whose bytes were taken, with `snapshotBusy` set
    // while they are being encoded.
    static constexpr uint64_t snapshotBusy = uint64_t(1) << 63;
    std::atomic<uint64_t> snapshotGeneration{0};
    // Bytes the world thread took for the worker, and their generation.
    std::vector<uint8_t> keptBytes;
    uint64_t keptGeneration = 0;
    // The shared network form of the current cells, once asked for.
    mutable std::shared_ptr<SharedChunkPayload> networkPayload;
};
