#include <gtest/gtest.h>

#include <atomic>

#include "World/IChunkWindow.h"
#include "blocks/kinds/Ruzu.h"
#include "blocks/kinds/RuzuEffect.h"
#include "platform/Clock.h"
#include "worldgen/IParticleEmitter.h"

namespace ruzu_effect_test {

// The clock source is a plain function with no object behind it, so the time it returns has to be
// global.
std::atomic<uint64_t> ruzuClockMs{0};
uint64_t ruzuClock() { return ruzuClockMs.load(); }

struct RuzuClock {
    explicit RuzuClock(uint64_t start) {
        ruzuClockMs = start;
        platform::setMillisSource(ruzuClock);
    }
    // Passing null removes the test clock, so that it does not stay installed for later tests.
    ~RuzuClock() { platform::setMillisSource(nullptr); }
};

class SparkWindow : public IChunkWindow, public IParticleEmitter {
public:
    std::shared_ptr<IChunkEncoder> createEncoder(std::shared_ptr<Chunk>) override { return nullptr; }
    void submitGeneratedChunk(std::shared_ptr<Chunk>) override {}
    void submitReceivedChunk(std::shared_ptr<Chunk>) override {}
    void emitParticle(const Particle& particle) override { particles.push_back(particle); }
    std::vector<Particle> particles;
};

// Three sparks at once from a new effect, then three per update at least
// 10 ms apart, never more however long the pause.
TEST(RuzuEffectTest, ThreeSparksPerUpdateTenMillisecondsApart) {
    RuzuClock clock(5000);
    Ruzu ruzu("main:ruzu");
    std::vector<std::shared_ptr<BlockEffect>> effects;
    ruzu.getEffects(7, glm::vec3(4, 5, 6), effects);
    ASSERT_EQ(effects.size(), 1u);
    auto* effect = dynamic_cast<RuzuEffect*>(effects[0].get());
    ASSERT_NE(effect, nullptr);
    // With the last emission at 0 and the clock at 5000, the first update is already due.
    EXPECT_EQ(effect->getLastEmission(), 0u);
    SparkWindow window;
    const struct {
        uint64_t at;
        size_t emitted;
    } steps[] = {{5000, 3}, {5009, 0}, {5010, 3}, {5015, 0}, {65000, 3}, {65001, 0}};
    // The gap counts from the last emission: 5009 is 9 ms after 5000 and gives nothing, 5010 is
    // exactly 10 ms and gives three.
    for (const auto& s : steps) {
        ruzuClockMs = s.at;
        window.particles.clear();
        effect->update(window);
        EXPECT_EQ(window.particles.size(), s.emitted) << s.at;
    }
    // Each starts on the top face of its cell, rises, falls back slowly and
    // turns from blue to red over four seconds.
    effect->emitParticles(window);
    // The call just above comes 1 ms after the emission at 65000 and adds nothing, so the 50 steps
    // of 10 ms give exactly 50 * 3 = 150.
    ruzuClockMs = 70000;
    for (int k = 0; k < 50; ++k) {
        ruzuClockMs += 10;
        effect->emitParticles(window);
    }
    ASSERT_EQ(window.particles.size(), 150u);
    for (const IParticleEmitter::Particle& p : window.particles) {
        // The cell's z is 6, so its top face lies at 7.
        EXPECT_EQ(p.position.z, 7.0f);
        EXPECT_TRUE(p.position.x >= 4 && p.position.x < 5 && p.position.y >= 5 && p.position.y < 6);
        EXPECT_LE(std::abs(p.velocity.x), 0.1f);
        EXPECT_LE(std::abs(p.velocity.y), 0.1f);
        EXPECT_TRUE(p.velocity.z >= 0.7f && p.velocity.z <= 1.0f);
        EXPECT_EQ(p.acceleration, glm::vec3(0, 0, -0.04f));
        EXPECT_EQ(p.startSize, glm::vec3(0.125f));
        EXPECT_EQ(p.endSize, glm::vec3(0));
        EXPECT_EQ(p.startColor, glm::vec4(0, 0, 1, 1));
        EXPECT_EQ(p.endColor, glm::vec4(1, 0, 0, 1));
        EXPECT_EQ(p.endTime - p.startTime, 4000u);
    }
}

} // namespace ruzu_effect_test
