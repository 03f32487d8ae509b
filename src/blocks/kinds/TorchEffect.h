#pragma once
// The small flame above a torch's head: one particle for every 2 ms that
// passed since the last emission, at most 16 per update, each rising from
// near the head and dying sooner the further from the flame's axis it is
// born. Surplus time beyond 16 particles is dropped, not queued.
#include <cstdint>

#include <glm/vec3.hpp>

#include "blocks/BlockEffect.h"

class IParticleEmitter;

class TorchEffect : public BlockEffect {
public:
    // The cell's minimum corner relative to its chunk's, in blocks. The
    // clock starts now.
    explicit TorchEffect(glm::vec3 position);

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
