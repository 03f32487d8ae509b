/*
 * Emits spark particles when the window it is updated with can take them. Each update compares the
 * clock with lastEmission and either does nothing or emits one fixed batch, so the rate follows
 * the update rate up to one batch per 10 ms.
 */
#include "blocks/kinds/RuzuEffect.h"

#include <random>

#include "World/IChunkWindow.h"
#include "blocks/kinds/EffectEmission.h"
#include "platform/Clock.h"
#include "worldgen/IParticleEmitter.h"

namespace ruzueffect_detail {

constexpr uint32_t minInterval = 10;
constexpr int particlesPerUpdate = 3;
constexpr uint64_t lifetime = 4000;

using effect_emission::uniform;

} // namespace ruzueffect_detail

void RuzuEffect::update(IChunkWindow& window) {
    if (auto* emitter = dynamic_cast<IParticleEmitter*>(&window)) emitParticles(*emitter);
}

void RuzuEffect::emitParticles(IParticleEmitter& out) {
    using namespace ruzueffect_detail;
    uint64_t now = platform::steadyMillis();
    // 32-bit clock arithmetic: the difference survives the counter's wrap.
    if (static_cast<uint32_t>(now) - lastEmission < minInterval) return;
    std::mt19937 generator{std::random_device{}()};
    // Moved only when a batch goes out, so short updates add up: with updates every 4 ms the next
    // batch comes on the third, at 12 ms.
    lastEmission = static_cast<uint32_t>(now);
    // No catch-up: one update emits at most these three.
    for (int i = 0; i < particlesPerUpdate; ++i) {
        float u1 = uniform(generator), u2 = uniform(generator), u3 = uniform(generator);
        float u4 = uniform(generator), u5 = uniform(generator);
        IParticleEmitter::Particle particle;
        particle.position = position + glm::vec3(u2, u1, 1.0f);
        particle.velocity = glm::vec3((2 * u5 - 1) * 0.1f, (2 * u4 - 1) * 0.1f, 0.7f + 0.3f * u3);
        particle.acceleration = glm::vec3(0, 0, -0.04f);
        particle.startSize = glm::vec3(0.125f);
        particle.endSize = glm::vec3(0);
        particle.startColor = glm::vec4(0, 0, 1, 1);
        particle.endColor = glm::vec4(1, 0, 0, 1);
        particle.startTime = now;
        // With at most three sparks per 10 ms, a life of 4000 ms means about 1200 alive per effect
        // at the peak.
        particle.endTime = now + lifetime;
        out.emitParticle(particle);
    }
}
