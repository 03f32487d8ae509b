#pragma once
// Worlds, generators and a client window of the tests' own for chunks, the
// grid and chunk loading.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "World/Chunk.h"
#include "World/IChunkEncoder.h"
#include "World/IChunkWindow.h"
#include "World/LocalWorld.h"
#include "World/World.h"
#include "World/WorldGridNode.h"
#include "worldgen/WorldGenerator.h"

namespace testutil {

// A world that records what the grid reports and loads nothing by itself.
// Nodes are marked loaded at once unless `holdNodes` is set.
class GridWorld : public World {
public:
    uint64_t getWorldTime() const override { return 0; }
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override { requested.push_back(std::move(chunk)); }
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) override {
        if (!holdNodes) node->markLoaded();
        created.push_back(std::move(node));
    }

    bool holdNodes = false;
    std::vector<std::shared_ptr<Chunk>> requested;
    std::vector<std::shared_ptr<WorldGridNode>> created;
};

// Fills a chunk with stone (id 1) below z = 0 and a marker cell whose id
// tells the chunk's x; counts its calls.
class MarkerGenerator : public WorldGenerator {
public:
    void generateChunk(Chunk& chunk) override {
        calls.fetch_add(1);
        const Chunk::Position& at = chunk.getPosition();
        if (at.z < 0) chunk.prefill(1, 0);
        chunk.setBlockAndMeta({1, 2, 3}, 2 + (static_cast<int>(at.x) >> 4 & 0xFF), 7);
        chunk.setBlockAndMeta({15, 15, 15}, 3, 0);
    }
    GeneratorNode getWeatherGenNode() const override { return GeneratorNode(0); }

    std::atomic<int> calls{0};
};

// A local world over a store the test creates, with the marker generator.
class StoredWorld : public LocalWorld {
public:
    explicit StoredWorld(const std::string& path) {
        created = store.create(path);
        generator = std::make_unique<MarkerGenerator>();
    }
    uint64_t getWorldTime() const override { return 0; }
    void onChunkLoaded(std::shared_ptr<Chunk>) override { loaded.fetch_add(1); }
    MarkerGenerator& markers() { return static_cast<MarkerGenerator&>(*generator); }
    void setWindow(std::unique_ptr<IChunkWindow> window) { chunkWindow = std::move(window); }

    bool created = false;
    std::atomic<int> loaded{0};
};

// An encoder and window that record every call.
struct WindowLog {
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<Chunk::Position> refreshed;
    int grids = 0;
    int encodes = 0;
    int detaches = 0;
    // Not owned: a chunk owns its encoder, which shares this log.
    std::vector<const Chunk*> generated;
    std::vector<const Chunk*> received;
    // While set, grid jobs wait before they build their grid.
    std::atomic<bool> holdGrids{false};

    void note(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
};

class RecordingEncoder : public IChunkEncoder {
public:
    explicit RecordingEncoder(std::shared_ptr<WindowLog> log) : log(std::move(log)) {}
    float getEncodingRelativeDeadline() const override { return 0.25f; }
    void generateGrid(const DenseArray& palette, const DenseArray& cells) override {
        while (log->holdGrids.load()) std::this_thread::yield();
        std::lock_guard<std::mutex> lock(log->mutex);
        ++log->grids;
        lastPalette = palette;
        lastCells = cells;
    }
    void encode() override {
        std::lock_guard<std::mutex> lock(log->mutex);
        ++log->encodes;
    }
    void refreshBlock(const glm::vec<3, cint<int>>& position) override {
        std::lock_guard<std::mutex> lock(log->mutex);
        log->refreshed.push_back(position);
    }
    void detach() override {
        std::lock_guard<std::mutex> lock(log->mutex);
        ++log->detaches;
    }
    bool hasBlockEffects() const override { return effects; }
    void updateEffects(IChunkWindow&) override { log->note("effects"); }

    std::shared_ptr<WindowLog> log;
    DenseArray lastPalette, lastCells;
    bool effects = false;
};

class RecordingWindow : public IChunkWindow {
public:
    explicit RecordingWindow(std::shared_ptr<WindowLog> log) : log(std::move(log)) {}
    std::shared_ptr<IChunkEncoder> createEncoder(std::shared_ptr<Chunk>) override {
        return std::make_shared<RecordingEncoder>(log);
    }
    void submitGeneratedChunk(std::shared_ptr<Chunk> chunk) override {
        std::lock_guard<std::mutex> lock(log->mutex);
        log->generated.push_back(chunk.get());
    }
    void submitReceivedChunk(std::shared_ptr<Chunk> chunk) override {
        std::lock_guard<std::mutex> lock(log->mutex);
        log->received.push_back(chunk.get());
    }

    std::shared_ptr<WindowLog> log;
};

} // namespace testutil
