/*
 * Turns elapsed time into flame particles. The update passes the window on only if it also
 * implements IParticleEmitter; emitParticles then asks takeDuePeriods how many steps are due since
 * lastEmission and emits four particles for each, up to a cap. The steps of one update share a
 * start time, so only the random draws set them apart.
 */
#include "blocks/kinds/PotEffect.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "World/IChunkWindow.h"
#include "blocks/kinds/EffectEmission.h"
#include "platform/Clock.h"
#include "worldgen/IParticleEmitter.h"

namespace poteffect_detail {

constexpr uint32_t msPerStep = 5;
constexpr uint32_t maxSteps = 16;

using effect_emission::uniform;

} // namespace poteffect_detail

PotEffect::PotEffect(glm::vec3 position)
    : position(position), lastEmission(static_cast<uint32_t>(platform::steadyMillis())) {}

void PotEffect::update(IChunkWindow& window) {
    if (auto* emitter = dynamic_cast<IParticleEmitter*>(&window)) emitParticles(*emitter);
}

void PotEffect::emitParticles(IParticleEmitter& out) {
    using namespace poteffect_detail;
    uint64_t start = 0;
    const uint32_t due = effect_emission::takeDuePeriods(lastEmission, platform::steadyMillis(), msPerStep, start);
    if (due == 0) return;
    std::mt19937 generator{std::random_device{}()};
    // After a stall the cap holds one update to 16 steps, hence 64 particles; 3 due steps give 12.
    for (uint32_t i = 0; i < std::min(due, maxSteps); ++i) {
        float a = 2 * uniform(generator) - 1;
        float b = 2 * uniform(generator) - 1;
        float c = uniform(generator);
        float v = 0.1f + 0.1f * uniform(generator);
        // At a = b = 0 life is 200 to 300 ms; at a = b = 1 the factor falls to about 0.58. All
        // four edges share the result, though each is shifted by only one of a and b.
        float life = (200.0f + 100.0f * uniform(generator)) * (1.0f - 0.3f * std::sqrt(a * a + b * b));
        const glm::vec3 edges[] = {
            {c, 0.02f * b, 0.0625f},
            {0.02f * a, c, 0.0625f},
            {1 + 0.02f * a, c, 0.0625f},
            {c, 1 + 0.02f * b, 0.0625f},
        };
        for (const glm::vec3& edge : edges) {
            IParticleEmitter::Particle particle;
            particle.position = position + edge;
            particle.velocity = glm::vec3(0, 0, v);
            particle.acceleration = glm::vec3(0);
            particle.startSize = glm::vec3(0.0625f);
            particle.endSize = glm::vec3(0);
            particle.startColor = glm::vec4(1.0f, 0.2f, 0.01f, 1.0f);
            particle.endColor = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
            particle.startTime = start;
            particle.endTime = start + static_cast<uint64_t>(life);
            out.emitParticle(particle);
        }
    }
}
