#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "World/IChunkWindow.h"
#include "blocks/kinds/Torch.h"
#include "blocks/kinds/TorchEffect.h"
#include "platform/Clock.h"
#include "worldgen/IParticleEmitter.h"

namespace {

std::atomic<uint64_t> clockMs{0};
uint64_t testClock() { return clockMs.load(); }

struct ScopedClock {
    explicit ScopedClock(uint64_t start) {
        clockMs = start;
        platform::setMillisSource(testClock);
    }
    ~ScopedClock() { platform::setMillisSource(nullptr); }
};

// A chunk window that takes particles.
class ParticleWindow : public IChunkWindow, public IParticleEmitter {
public:
    std::shared_ptr<IChunkEncoder> createEncoder(std::shared_ptr<Chunk>) override { return nullptr; }
    void submitGeneratedChunk(std::shared_ptr<Chunk>) override {}
    void submitReceivedChunk(std::shared_ptr<Chunk>) override {}
    void emitParticle(const Particle& particle) override { particles.push_back(particle); }
    std::vector<Particle> particles;
};

// A window that shows no particles.
class PlainWindow : public IChunkWindow {
public:
    std::shared_ptr<IChunkEncoder> createEncoder(std::shared_ptr<Chunk>) override { return nullptr; }
    void submitGeneratedChunk(std::shared_ptr<Chunk>) override {}
    void submitReceivedChunk(std::shared_ptr<Chunk>) override {}
};

// One particle per 2 ms since the last emission, at most 16 a call; the odd
// millisecond carries over, the surplus beyond 16 is dropped. The clock is
// read as 32 bits, so its wrap changes nothing.
TEST(TorchEffectTest, EmissionFollowsTheClock) {
    for (uint64_t start : {uint64_t(5000), (uint64_t(1) << 32) - 3}) {
        SCOPED_TRACE(start);
        ScopedClock clock(start);
        TorchEffect effect(glm::vec3(2, 3, 4));
        EXPECT_EQ(effect.getLastEmission(), uint32_t(start));
        ParticleWindow window;
        struct Step {
            uint64_t at; // after the start
            size_t emitted;
            uint64_t lastEmission;
        };
        const Step steps[] = {{1, 0, 0}, {7, 3, 6}, {8, 1, 8}, {1008, 16, 1008}, {1009, 0, 1008}, {1043, 16, 1042}};
        for (const Step& s : steps) {
            SCOPED_TRACE(s.at);
            clockMs = start + s.at;
            window.particles.clear();
            effect.update(window);
            EXPECT_EQ(window.particles.size(), s.emitted);
            EXPECT_EQ(effect.getLastEmission(), uint32_t(start + s.lastEmission));
            for (const IParticleEmitter::Particle& p : window.particles)
                EXPECT_EQ(p.startTime, start + s.lastEmission) << "born at the advanced emission time";
        }
    }
}

// Every particle is born within 0.17 of the flame's point (0.5, 0.5, 0.85)
// of its cell, rises, and lives 345 to 1000 ms, the shorter the further from
// the flame's axis.
TEST(TorchEffectTest, ParticlesRiseFromTheFlame) {
    ScopedClock clock(100);
    const glm::vec3 cell(7, 0, 15);
    TorchEffect effect(cell);
    ParticleWindow window;
    for (int k = 1; k <= 40; ++k) {
        clockMs = 100 + 32 * uint64_t(k);
        effect.update(window);
    }
    ASSERT_EQ(window.particles.size(), 40u * 16u);
    for (const IParticleEmitter::Particle& p : window.particles) {
        glm::vec3 offset = p.position - cell - glm::vec3(0.5f, 0.5f, 0.85f);
        for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::abs(offset[axis]), 0.17f + 1e-5f);
        EXPECT_EQ(p.velocity.x, 0);
        EXPECT_EQ(p.velocity.y, 0);
        EXPECT_GE(p.velocity.z, 0.1f);
        EXPECT_LT(p.velocity.z, 0.2f + 1e-6f);
        EXPECT_EQ(p.acceleration, glm::vec3(0));
        EXPECT_EQ(p.startSize, glm::vec3(0.0625f));
        EXPECT_EQ(p.endSize, glm::vec3(0));
        EXPECT_EQ(p.startColor, glm::vec4(1.0f, 0.2f, 0.01f, 1.0f));
        EXPECT_EQ(p.endColor, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
        uint64_t life = p.endTime - p.startTime;
        EXPECT_GE(life, 340u);
        EXPECT_LE(life, 1000u);
        float radius = std::hypot(offset.x, offset.y) / 0.17f;
        EXPECT_LE(float(life), 1000.0f * (1.0f - 0.3f * radius) + 1.0f);
        EXPECT_GE(float(life), 600.0f * (1.0f - 0.3f * radius) - 1.0f);
    }
}

// A torch of any meta gives one flame at its cell; a window that shows no
// particles gets none and the effect keeps running.
TEST(TorchEffectTest, OneFlamePerTorch) {
    ScopedClock clock(100);
    Torch torch("main:torch");
    for (uint8_t meta : {0, 3, 4}) {
        std::vector<std::shared_ptr<BlockEffect>> effects;
        torch.getEffects(meta, glm::vec3(1, 2, 3), effects);
        ASSERT_EQ(effects.size(), 1u);
        auto* flame = dynamic_cast<TorchEffect*>(effects[0].get());
        ASSERT_NE(flame, nullptr);
        EXPECT_EQ(flame->getPosition(), glm::vec3(1, 2, 3));
    }
    std::vector<std::shared_ptr<BlockEffect>> effects;
    torch.getEffects(0, glm::vec3(0), effects);
    PlainWindow plain;
    clockMs = 200;
    effects[0]->update(plain);
}

} // namespace
