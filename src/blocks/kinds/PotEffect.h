#pragma once
// The flames of a burning pot: for every 5 ms since the last emission (at
// most 16 steps an update; surplus time is dropped), four particles, one
// along each bottom edge of the block, rising and dying sooner the further
// from the edge's middle line they are born.
#include <cstdint>

#include <glm/vec3.hpp>

#include "blocks/BlockEffect.h"

class IParticleEmitter;

class PotEffect : public BlockEffect {
public:
    // The cell's minimum corner relative to its chunk's, in blocks. The
    // clock starts now.
    explicit PotEffect(glm::vec3 position);

    // The window takes the particles when it is an emitter of them.
    void update(IChunkWindow& window) override;
    // Emits the particles due by the project clock now.
    void emitParticles(IParticleEmitter& out);

    glm::vec3 getPosition() const { return position; }
    // Milliseconds of the project clock, truncated to 32 bits.
    uint32_t getLastEmission() const { return lastEmission; }

private:
    glm::vec3 position;
    uint32_t lastEmission;
};
