#pragma once
// The fountain of sparks above a ruzu block.
#include <cstdint>

#include <glm/vec3.hpp>

#include "blocks/BlockEffect.h"

class RuzuEffect : public BlockEffect {
public:
    // The cell's minimum corner relative to its chunk's, in blocks.
    explicit RuzuEffect(glm::vec3 position) : position(position) {}

    void update(IChunkWindow& window) override;

    glm::vec3 getPosition() const { return position; }
    uint32_t getLastEmission() const { return lastEmission; }

private:
    glm::vec3 position;
    // Milliseconds of the tick counter; 0 makes the first update emit at once.
    uint32_t lastEmission = 0;
};
