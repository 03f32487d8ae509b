#pragma once
// The particle stage: the chunk window's particle pool drawn as instanced
// cubes, one instance per pool slot, into the particle target (cleared each
// frame) against the depth of the terrain and the models. The pool's record
// is Particle (144 bytes), as the particle programs read it: position,
// velocity and acceleration relative to the origin, sizes and colours at the
// start and the end, the origin in voxels (block × 8) stamped by the chunk
// window, and the start and end times in milliseconds of the SDL tick
// counter, the clock of the frame uniforms' ticks. A record of all zero bytes
// is a free slot.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "render/world/PipelineStage.h"

namespace Vk {
class DescriptorSet;
} // namespace Vk

class ParticlesStage : public DrawStage {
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

    // The most instances one frame draws: the chunk window's pool never
    // holds more, so a larger count is a caller's error cut short here.
    static constexpr uint32_t maxInstancesPerFrame = 1u << 16;

    ParticlesStage(FrameDrawer& drawer, std::shared_ptr<Vk::DescriptorSet> frameSet);

    void onFrameBegins() override;
    // Nothing while the particleEffects setting is off; else the pool's set
    // as set 1 and the unit cube, count instances (at most the bound above).
    void draw(Vk::DescriptorSet& particleSet, uint32_t count);
    // The pass, left out when nothing is drawn into a target that is still
    // clear (WorldGraphics::particleImageClear): its clear alone costs a
    // software driver a write of the whole target.
    void recordStageCommands(Vk::CommandBuffer& primary) override;

private:
    std::shared_ptr<Vk::DescriptorSet> frameSet;
};

static_assert(sizeof(ParticlesStage::Particle) == 144);
static_assert(offsetof(ParticlesStage::Particle, startColor) == 80 && offsetof(ParticlesStage::Particle, origin) == 112 &&
              offsetof(ParticlesStage::Particle, startTime) == 124 && offsetof(ParticlesStage::Particle, endTime) == 128);
