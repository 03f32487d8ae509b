#pragma once
// A blast that removes the blocks of a sphere on a local world: a block goes
// when (distance / radius) x strength reaches its hardness, so harder blocks
// give way toward the rim and blocks harder than the strength never do.
// Its maker keeps it until every chunk of the blast's cube, which it holds
// from construction, is ready, and then sets it off once.
#include <vector>
#include <glm/vec3.hpp>

#include "World/ChunkHandle.h"
#include "core/cint.h"

class LocalWorld;

class Explosion {
public:
    using Position = glm::vec<3, cint<int>>;
    // The largest radius: the blast's cube then spans at most five chunks on
    // an axis. Larger radii are cut to it, negative ones taken as 0.
    static constexpr int maxRadius = 32;

    // Requests every chunk the cube centre +- radius touches (z outermost,
    // then y, then x), across the wrap-around edge where it reaches it.
    Explosion(LocalWorld& world, const Position& centre, double strength, int radius);
    Explosion(const Explosion&) = delete;
    Explosion& operator=(const Explosion&) = delete;

    // Every requested chunk is ready.
    bool isReady() const;
    // Removes the blocks and plays the explosion sound at the centre; false,
    // and nothing happens, while some chunk is not ready yet.
    bool explode();

    int getRadius() const { return radius; }
    size_t getNumChunks() const { return chunks.size(); }

private:
    LocalWorld& world;
    Position centre;
    double strength;
    int radius;
    std::vector<ChunkHandle> chunks;
};
