#pragma once
// Where the weather's particles go: the client's chunk window takes them, a
// server has none. Kept as plain values so that world code needs nothing of
// the renderer.
#include <cstdint>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class IParticleEmitter {
public:
    struct Particle {
        // Relative to the window's reference position.
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        glm::vec3 acceleration{0.0f};
        glm::vec3 startSize{0.0f};
        glm::vec3 endSize{0.0f};
        glm::vec4 startColor{0.0f};
        glm::vec4 endColor{0.0f};
        // Milliseconds of the project clock.
        uint64_t startTime = 0;
        uint64_t endTime = 0;
    };

    virtual ~IParticleEmitter() = default;
    virtual void emitParticle(const Particle& particle) = 0;
};
