#pragma once
// The particle pool's record as the particle programs read it (144 bytes):
// position, velocity and acceleration relative to the origin, sizes and
// colours at the start and the end, the origin in voxels (block × 8) stamped
// by the chunk window, and the start and end times in milliseconds of the
// SDL tick counter. A record of all zero bytes is a free slot.
#include <cstdint>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class ParticlesStage {
public:
    struct Particle {
        glm::vec3 position{0.0f};
        float reserved0 = 0;
        glm::vec3 velocity{0.0f};
        float reserved1 = 0;
        glm::vec3 acceleration{0.0f};
        float reserved2 = 0;
        glm::vec3 startSize{0.0f};
        float reserved3 = 0;
        glm::vec3 endSize{0.0f};
        float reserved4 = 0;
        glm::vec4 startColor{0.0f};
        glm::vec4 endColor{0.0f};
        glm::ivec3 origin{0};
        uint32_t startTime = 0;
        uint32_t endTime = 0;
        uint32_t reserved5[3] = {0, 0, 0};

        // While the tick (milliseconds) is below the end time.
        bool isAlive(uint64_t tick) const { return tick < endTime; }
    };
};

static_assert(sizeof(ParticlesStage::Particle) == 144);
