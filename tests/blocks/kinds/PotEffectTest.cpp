// The pot's flames: steps of 5 ms on the project clock (at most 16 an
// update), four particles a step along the bottom edges of the block, and
// only while the pot burns.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "World/IChunkWindow.h"
#include "blocks/kinds/Pot.h"
#include "blocks/kinds/PotEffect.h"
#include "platform/Clock.h"
#include "worldgen/IParticleEmitter.h"

namespace poteffecttest {

std::atomic<uint64_t> potClockMs{0};
uint64_t potTestClock() { return potClockMs.load(); }

struct PotScopedClock {
    explicit PotScopedClock(uint64_t start) {
        potClockMs = start;
        platform::setMillisSource(potTestClock);
    }
    ~PotScopedClock() { platform::setMillisSource(nullptr); }
};

class PotParticleWindow : public IChunkWindow, public IParticleEmitter {
public:
    std::shared_ptr<IChunkEncoder> createEncoder(std::shared_ptr<Chunk>) override { return nullptr; }
    void submitGeneratedChunk(std::shared_ptr<Chunk>) override {}
    void submitReceivedChunk(std::shared_ptr<Chunk>) override {}
    void emitParticle(const Particle& particle) override { particles.push_back(particle); }
    std::vector<Particle> particles;
};

// Four particles per 5 ms step since the last one, at most 16 steps; the
// odd milliseconds carry over, the surplus beyond 16 steps is dropped; the
// clock's 32-bit wrap changes nothing.
TEST(PotEffectTest, StepsFollowTheClock) {
    for (uint64_t start : {uint64_t(5000), (uint64_t(1) << 32) - 7}) {
        SCOPED_TRACE(start);
        PotScopedClock clock(start);
        PotEffect effect(glm::vec3(2, 3, 4));
        EXPECT_EQ(effect.getLastEmission(), uint32_t(start));
        PotParticleWindow window;
        const struct {
            uint64_t at;
            size_t steps;
            uint64_t lastEmission;
        } steps[] = {{3, 0, 0}, {12, 2, 10}, {14, 0, 10}, {114, 16, 110}, {117, 1, 115}, {119, 0, 115}, {131, 3, 130}};
        for (const auto& s : steps) {
            SCOPED_TRACE(s.at);
            potClockMs = start + s.at;
            window.particles.clear();
            effect.update(window);
            EXPECT_EQ(window.particles.size(), 4 * s.steps);
            EXPECT_EQ(effect.getLastEmission(), uint32_t(start + s.lastEmission));
            for (const auto& p : window.particles) EXPECT_EQ(p.startTime, start + s.lastEmission);
        }
    }
}

// Each step's four particles share everything but the position: one on
// each bottom edge at height 1/16, along the edge anywhere, across it
// within 0.02; they rise at 0.1 to 0.2 and live 115 to 300 ms.
TEST(PotEffectTest, FourFlamesAlongTheBottomEdges) {
    PotScopedClock clock(1000);
    const glm::vec3 cell(7, 1, 12);
    PotEffect effect(cell);
    PotParticleWindow window;
    for (int k = 1; k <= 30; ++k) {
        potClockMs = 1000 + 80 * uint64_t(k);
        effect.update(window);
    }
    ASSERT_EQ(window.particles.size(), 30u * 16u * 4u);
    for (size_t i = 0; i < window.particles.size(); i += 4) {
        const IParticleEmitter::Particle* step = &window.particles[i];
        for (int e = 0; e < 4; ++e) {
            const auto& p = step[e];
            glm::vec3 offset = p.position - cell;
            EXPECT_FLOAT_EQ(offset.z, 0.0625f);
            // Edge e: along y = 0, x = 0, x = 1, y = 1.
            float across = e == 0 ? offset.y : e == 1 ? offset.x : e == 2 ? offset.x - 1 : offset.y - 1;
            float along = (e == 0 || e == 3) ? offset.x : offset.y;
            EXPECT_LE(std::abs(across), 0.02f + 1e-5f) << e;
            EXPECT_GE(along, 0.0f);
            EXPECT_LT(along, 1.0f);
            EXPECT_EQ(p.velocity, step[0].velocity);
            EXPECT_EQ(p.endTime, step[0].endTime);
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
            EXPECT_GE(life, 115u);
            EXPECT_LE(life, 300u);
        }
        // Both edges of an axis share the jitter across them.
        EXPECT_NEAR(step[1].position.x - cell.x + 1, step[2].position.x - cell.x, 1e-5f);
        EXPECT_NEAR(step[0].position.y - cell.y + 1, step[3].position.y - cell.y, 1e-5f);
    }
}

// A lit pot (meta bit 2) of either material has one flame effect at its
// cell; an unlit one, however hot, has none.
TEST(PotEffectTest, OnlyLitPotsFlame) {
    PotScopedClock clock(100);
    Pot stone("main:stonePot", false), iron("main:ironPot", true);
    for (Pot* pot : {&stone, &iron})
        for (uint8_t meta = 0; meta < 8; ++meta) {
            SCOPED_TRACE(int(meta));
            std::vector<std::shared_ptr<BlockEffect>> effects;
            pot->getEffects(meta, glm::vec3(1, 2, 3), effects);
            ASSERT_EQ(effects.size(), (meta & 4) ? 1u : 0u);
            if (effects.empty()) continue;
            auto* flame = dynamic_cast<PotEffect*>(effects[0].get());
            ASSERT_NE(flame, nullptr);
            EXPECT_EQ(flame->getPosition(), glm::vec3(1, 2, 3));
        }
}

} // namespace poteffecttest
