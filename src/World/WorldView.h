#pragma once
// One view slot of a world, held for as long as the holder (a player, the
// client's chunk window) keeps chunks around it loaded. World thread only,
// and never longer than the world.
#include <cstdint>

#include "World/World.h"

class WorldView {
public:
    explicit WorldView(World& world) : world(world), id(world.allocView()) {}
    ~WorldView() { world.deallocView(id); }
    WorldView(const WorldView&) = delete;
    WorldView& operator=(const WorldView&) = delete;

    uint64_t getId() const { return id; }
    void setRetainBox(const World::Box& box, const World::ChunkCallback& onEnter, const World::ChunkCallback& onLeave) {
        world.setRetainBox(id, box, onEnter, onLeave);
    }

private:
    World& world;
    uint64_t id;
};
