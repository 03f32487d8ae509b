#pragma once
// Machines for the machine tests and benchmark: a machine kind whose
// connections, data sides, channels and readiness the test sets, a block
// type that makes it, and a local world over a store the test creates, with
// empty (air) chunks and a block table the test names.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "World/Chunk.h"
#include "World/LocalWorld.h"
#include "core/Async.h"
#include "blocks/Block.h"
#include "blocks/kinds/IMachineBlock.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"
#include "machines/MachineConfig.h"
#include "machines/components/ElectricComponent.h"
#include "worldgen/WorldGenerator.h"

namespace testutil {

class TestMachine : public Machine, public IElectricMachine, public IDataMachine {
public:
    using Machine::Machine;

    // Electric: the sides in the mask connect; draining through the sides
    // in the drain mask.
    bool canConnectElectricWire(Side side) override { return (wireMask & side.mask()) != 0; }
    bool canDrainEnergyFromSide(Side side) override { return (drainMask & side.mask()) != 0; }
    void onEnergyDrained(int amount) override { drained.push_back(amount); }
    // Data.
    Side getDataInputSide() override { return inputSide; }
    Side getDataOutputSide() override { return outputSide; }
    void onDataInputVerb(const std::string& verb) override { verbs.push_back(verb); }
    DataLink::Channels getActiveChannels() override { return channels; }

    void update() override {
        ++updates;
        if (onUpdate) onUpdate();
    }
    void serializeState(std::vector<uint8_t>& out) override { out.insert(out.end(), own.begin(), own.end()); }
    void deserializeState(const uint8_t* data, size_t length) override { own.assign(data, data + length); }
    void onDeserialized() override { ++deserialized; }
    // Configurable when it has a name to give.
    void saveMainConfig(MachineConfig& config) override {
        if (configName.empty()) return;
        config.blockName = configName;
        config.displayName = "Test machine";
        config.componentConfigs[""] = own;
    }
    void loadMainConfig(const MachineConfig& config, bool applyStacks) override {
        auto found = config.componentConfigs.find("");
        if (found != config.componentConfigs.end()) own = found->second;
        loadedWithStacks.push_back(applyStacks);
    }
    bool restoreFromState(const MachineConfig& config) { return loadConfigFromState(config); }

    uint8_t wireMask = 0, drainMask = 0;
    Side inputSide = Side::West, outputSide = Side::West;
    DataLink::Channels channels;
    std::vector<int> drained;
    std::vector<std::string> verbs;
    std::vector<uint8_t> own;
    std::string configName;
    std::vector<bool> loadedWithStacks;
    std::function<void()> onUpdate;
    int updates = 0;
    int deserialized = 0;
};

// A component that logs its hooks into a shared journal and whose
// readiness the test sets.
class JournalComponent : public MachineComponent {
public:
    static inline const char* const tagName = "test:journal";
    static inline uint64_t compId = 0;
    explicit JournalComponent(Machine& machine) : MachineComponent(machine) {}
    void serializeState(std::vector<uint8_t>& out) override { out.push_back(0x5A); }
    void deserializeState(const uint8_t* data, size_t length) override { read.assign(data, data + length); }
    bool isReady() override { return ready; }
    void onRemoving() override { journal.push_back("removing"); }
    void onPreUpdate() override { journal.push_back("pre"); }
    void onPostUpdate() override { journal.push_back("post"); }

    static inline std::vector<std::string> journal;
    std::vector<uint8_t> read;
    bool ready = true;
};


// A block whose machine the test's function makes (a TestMachine by default).
class TestMachineBlock : public Block, public IMachineBlock {
public:
    using Factory = std::function<std::shared_ptr<Machine>(LocalWorld&, const Machine::Position&)>;
    explicit TestMachineBlock(std::string name) : Block(std::move(name), "", 1.0f) {}
    void loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) override {}
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0; }
    bool isFullyOpaque() override { return true; }
    std::shared_ptr<Machine> initMachine(LocalWorld& world, const Machine::Position& position) override {
        if (factory) return factory(world, position);
        return std::make_shared<TestMachine>(world, position);
    }
    Factory factory;
};

// Air everywhere. While `holding` is set, chunks outside the eight around
// the origin do not finish loading, so a test can count on a chunk not being
// ready however fast the workers are.
class AirGenerator : public WorldGenerator {
public:
    void generateChunk(Chunk& chunk) override {
        const auto& at = chunk.getPosition();
        auto near = [](int v) { return v >= -16 && v < 16; };
        while (holding.load() && !(near(at.x) && near(at.y) && near(at.z))) std::this_thread::yield();
    }
    GeneratorNode getWeatherGenNode() const override { return GeneratorNode(0); }

    std::atomic<bool> holding{false};
};

// A local world over a store at the path (made new, or opened to read the
// machines back) whose block table is the given names.
class MachineWorld : public LocalWorld {
public:
    MachineWorld(const std::string& path, const std::vector<std::string>& blockNames, bool reopen = false) {
        opened = reopen ? store.open(path) : store.create(path);
        auto air = std::make_unique<AirGenerator>();
        airGenerator = air.get();
        generator = std::move(air);
        onBlockTableLoaded(blockNames);
        if (reopen) loadMachines();
    }

    // Waits (at most a minute) until the chunk holding the position is ready.
    ChunkHandle readyChunk(const Position& position) {
        ChunkHandle handle = requestChunk(position);
        std::shared_ptr<Chunk> chunk = handle;
        auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!chunk->isReady() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        return handle;
    }
    // From now on, chunks other than the eight around the origin stay not
    // ready until `releaseChunks` or the world closes.
    void holdOtherChunks() { airGenerator->holding = true; }
    void releaseChunks() { airGenerator->holding = false; }
    // Puts the block into a ready chunk and makes its machine.
    std::shared_ptr<Machine> place(const Position& position, const std::string& blockName, uint8_t meta = 0) {
        ChunkHandle handle = readyChunk(position);
        std::shared_ptr<Chunk> chunk = handle;
        int id = getBlockId(blockName);
        chunk->setBlockAndMeta(glm::ivec3(position.x & 15, position.y & 15, position.z & 15), id, meta);
        markNeedsSaving(chunk);
        return createMachine(position, id);
    }

    ~MachineWorld() override {
        releaseChunks();
        beginClosing();
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    }
    // Saves everything and waits for the final commit.
    void saveAndClose() {
        releaseChunks();
        beginClosing();
        close();
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    }
    std::vector<std::string> commitFiles(const DataUpdatePlanner::Files& files, uint64_t generation) override {
        {
            std::lock_guard<std::mutex> guard(commitsLock);
            std::vector<std::string>& names = commits.emplace_back();
            for (const auto& [name, contents] : files) names.push_back(name);
        }
        return LocalWorld::commitFiles(files, generation);
    }
    std::vector<std::vector<std::string>> committed() {
        std::lock_guard<std::mutex> guard(commitsLock);
        return commits;
    }

    bool opened = false;

private:
    AirGenerator* airGenerator = nullptr;
    std::mutex commitsLock;
    std::vector<std::vector<std::string>> commits;
};

} // namespace testutil
