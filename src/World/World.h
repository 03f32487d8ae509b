#pragma once
// Base of every world: local, hosted and remote.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "World/IChunkWindow.h"

class Block;
class Chunk;
class WorldGridNode;

class World {
public:
    virtual ~World() = default;

    // The world's fatal-error text, empty while the world is sound. A world
    // that failed to open reports the reason here.
    std::string getFatalError() const { return fatalError; }

    // Once per frame.
    virtual void fastUpdate() {}
    // One 16 ms step.
    virtual void update() {}

    // The block of a numeric id of this world; the air block for an id
    // outside the table.
    Block& getBlockById(int id) const;
    // The id of a name in the table; a name not in it is a caller error
    // (std::out_of_range).
    int getBlockId(const std::string& name) const;
    // Block names in id order.
    const std::vector<std::string>& getBlockTable() const { return blockTable; }

    // 16 ms steps since the world was created.
    virtual uint64_t getWorldTime() const = 0;
    int getTimeOfDay() const { return timeOfDay; }
    // Stored as given; the world's step keeps it within the day.
    void setTimeOfDay(int tick) { timeOfDay = tick; }
    // The sun's angle in radians: it rises at tick 0, stands highest at 21600
    // and sets at 43200. 6.283, not 2 pi, is part of the day's look.
    float getSolarAngle() const { return static_cast<float>(timeOfDay) * 6.283f / 86400.0f; }

    // Chunk loading and purging, on the world thread. The grid calls
    // beginChunkLoad for every chunk it creates: the chunk counts as loaded
    // and the world starts filling it (onChunkRequested). The last handle on
    // a chunk queues it for purging; a queued chunk is not queued twice, but
    // its purge pass is renewed.
    void beginChunkLoad(std::shared_ptr<Chunk> chunk);
    void enqueueForPurge(std::shared_ptr<Chunk> chunk);
    int getNumLoadedChunks() const { return static_cast<int>(numLoadedChunks.load()); }
    const std::deque<std::shared_ptr<Chunk>>& getPurgeQueue() const { return purgeQueue; }

    // Set once when the player leaves the world (answers whether it was set
    // before); load jobs on workers test it and do nothing afterwards.
    bool beginClosing() { return closing.exchange(true); }
    bool isClosing() const { return closing.load(); }

    // The client's window onto this world; null on a server.
    IChunkWindow* getChunkWindow() const { return chunkWindow.get(); }

    // Starts filling a new chunk: a local world loads or generates it, a
    // remote world asks its server.
    virtual void onChunkRequested(std::shared_ptr<Chunk> chunk) = 0;
    // Every new grid node, the root included. The world must mark the node
    // loaded eventually; no chunk below it is ready before.
    virtual void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) = 0;

protected:
    // Takes the world's block-name table (replacing any earlier one): name k
    // gets id k. A name the registry does not know stands for air.
    void onBlockTableLoaded(const std::vector<std::string>& names);

    std::string fatalError;
    std::unique_ptr<IChunkWindow> chunkWindow;

private:
    std::vector<Block*> blocksById;
    std::unordered_map<std::string, int> blockIdsByName;
    int timeOfDay = 3600;
    std::vector<std::string> blockTable;
    // Chunks that began loading and were not purged.
    std::atomic<uint32_t> numLoadedChunks{0};
    std::deque<std::shared_ptr<Chunk>> purgeQueue;
    int housekeepingPass = 0;
    std::atomic<bool> closing{false};
};
