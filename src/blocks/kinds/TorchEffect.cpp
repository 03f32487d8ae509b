/*
 * Turns elapsed time into flame particles. An update reaches emitParticles() only when the window
 * is also a particle emitter; there the time since the last emission becomes a number of due
 * particles, which is capped before they are created with random offsets and lifetimes.
 */
#include "blocks/kinds/TorchEffect.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "World/IChunkWindow.h"
#include "blocks/kinds/EffectEmission.h"
#include "platform/Clock.h"
#include "worldgen/IParticleEmitter.h"

namespace {

constexpr uint32_t msPerParticle = 2;
constexpr uint32_t maxParticles = 16;

using effect_emission::uniform;

} // namespace

TorchEffect::TorchEffect(glm::vec3 position)
    : position(position), lastEmission(static_cast<uint32_t>(platform::steadyMillis())) {}

void TorchEffect::update(IChunkWindow& window) {
    // For any other window lastEmission stays as it is, and the cap limits the burst once an
    // emitter comes along.
    if (auto* emitter = dynamic_cast<IParticleEmitter*>(&window)) emitParticles(*emitter);
}

void TorchEffect::emitParticles(IParticleEmitter& out) {
    uint64_t start = 0;
    const uint32_t due =
        effect_emission::takeDuePeriods(lastEmission, platform::steadyMillis(), msPerParticle, start);
    // Leaving here spares seeding a generator when nothing is due.
    if (due == 0) return;
    std::mt19937 generator{std::random_device{}()};
    // With 10 due, 10 are emitted; with 50 due, 16.
    for (uint32_t i = 0; i < std::min(due, maxParticles); ++i) {
        float a = uniform(generator) * 2 - 1;
        float b = uniform(generator) * 2 - 1;
        float c = uniform(generator) * 2 - 1;
        float u4 = uniform(generator);
        float u5 = uniform(generator);
        IParticleEmitter::Particle particle;
        particle.position = position + glm::vec3(0.5f + 0.17f * a, 0.5f + 0.17f * b, 0.85f + 0.17f * c);
        particle.velocity = glm::vec3(0, 0, 0.1f + 0.1f * u4);
        particle.startSize = glm::vec3(0.0625f);
        particle.endSize = glm::vec3(0);
        particle.startColor = glm::vec4(1.0f, 0.2f, 0.01f, 1.0f);
        particle.endColor = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
        particle.startTime = start;
        // Only the horizontal offsets a and b shorten the life, not the height c. With u5 at 0.5,
        // a particle on the axis lives 800 ms and one at a = 1, b = 0 lives 560 ms.
        float life = (600.0f + 400.0f * u5) * (1.0f - 0.3f * std::sqrt(a * a + b * b));
        particle.endTime = start + static_cast<uint64_t>(life);
        out.emitParticle(particle);
    }
}
