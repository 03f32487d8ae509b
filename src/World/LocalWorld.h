#pragma once
// The authoritative world, base of the world hosts. So far: its store and
// generator, from which its chunks load on the worker pool, and its grid
// nodes, which it marks loaded on the pool.
#include <atomic>
#include <memory>
#include <vector>

#include "World/World.h"
#include "entities/Entity.h"
#include "entities/IChunkInterestedEntity.h"
#include "storage/AtomicDataStore.h"
#include "worldgen/WorldGenerator.h"

class Player;

class LocalWorld : public World {
public:
    LocalWorld();
    ~LocalWorld() override;

    AtomicDataStore& getStore() { return store; }
    WorldGenerator& getGenerator() { return *generator; }

    // Hands a ChunkLoadTask (with the chunk window, if any) to the pool.
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override;
    // Hands the pool a job (deadline 0, class 2) that marks the node loaded.
    void onWorldGridNodeCreated(std::shared_ptr<WorldGridNode> node) override;
    // A chunk finished loading; on the load job's worker thread.
    virtual void onChunkLoaded(std::shared_ptr<Chunk> chunk);

    // ---- Entities and player actions ----
    bool isLocal() const override { return true; }
    // Ids count up from 1 for every construction of the world.
    uint64_t allocEntityId() { return nextEntityId.fetch_add(1); }
    // Makes a T from the world, a new id and the arguments, files it in the
    // entity table and tells the clients.
    template <typename T, typename... Args>
    std::shared_ptr<T> spawn(Args&&... args) {
        uint64_t id = allocEntityId();
        std::shared_ptr<T> entity = std::make_shared<T>(*this, id, std::forward<Args>(args)...);
        entities[id] = entity;
        sendCreateEntityMessageToClients(entity);
        return entity;
    }
    // Nothing when the id is not in the table.
    void despawnEntity(uint64_t id) { entities.erase(id); }
    // Throws one item of the player's selected stack ahead of its eye.
    void dropItem(Player& player);
    // Interaction (code 0) and throwing (code 7); other codes are ignored.
    void onPlayerMessage(Player& player, const void* data, uint64_t size) override;
    // Digging, and the depth achievement.
    void onPlayerUpdateBegins(Player& player) override;
    // Whether the block may be broken: its chunk is ready.
    virtual bool canBreak(const BlockPosition& position);
    // Replaces the block with air, dropping its harvest when asked. The least
    // world holds no editable blocks and answers false.
    virtual bool breakBlock(const BlockPosition& position, bool drop);
    // Entities asked once per frame which chunks they want loaded.
    void registerChunkInterestedEntity(std::shared_ptr<IChunkInterestedEntity> entity);
    const std::vector<std::weak_ptr<IChunkInterestedEntity>>& getChunkInterestedEntities() const {
        return chunkInterestedEntities;
    }

protected:
    std::atomic<uint64_t> nextEntityId{1};
    std::vector<std::weak_ptr<IChunkInterestedEntity>> chunkInterestedEntities;
    bool interestsChanged = false;

    std::unique_ptr<WorldGenerator> generator;
    AtomicDataStore store;
};
