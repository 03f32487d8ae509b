#pragma once
// The fountain of sparks above a ruzu block: three particles per update at
// least 10 ms apart, rising from the top face, blue turning red.
#include <cstdint>

#include <glm/vec3.hpp>

#include "blocks/BlockEffect.h"

class IParticleEmitter;

class RuzuEffect : public BlockEffect {
public:
    // The cell's minimum corner relative to its chunk's, in blocks.
    explicit RuzuEffect(glm::vec3 position) : position(position) {}

    // The window takes the particles when it is an emitter of them.
    void update(IChunkWindow& window) override;
    // Emits the particles due by the project clock now.
    void emitParticles(IParticleEmitter& out);

    glm::vec3 getPosition() const { return position; }
    uint32_t getLastEmission() const { return lastEmission; }

private:
    glm::vec3 position;
    // Milliseconds of the tick counter; 0 makes the first update emit at once.
    uint32_t lastEmission = 0;
};
