// Golden values in this file were computed independently of this code by
// tests/worldgen/noise_golden.py: the formulas evaluated in Python with every
// step rounded to single precision, node values from hashlib.sha256.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/Clock.h"
#include "support/WorldgenFixtures.h"
#include "worldgen/IParticleEmitter.h"
#include "worldgen/WeatherManager.h"

namespace {

uint64_t fakeNow = 0;
uint64_t fakeClock() { return fakeNow; }

class WeatherManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeNow = 1000000;
        platform::setMillisSource(&fakeClock);
    }
    void TearDown() override { platform::setMillisSource(nullptr); }

    testutil::TableWorld world{{"main:air"}};
};

struct Collector : IParticleEmitter {
    void emitParticle(const Particle& particle) override { particles.push_back(particle); }
    std::vector<Particle> particles;
};

TEST_F(WeatherManagerTest, ValuesOverWorldTimeAndTimeOfDay) {
    const struct {
        uint64_t seed;
        uint64_t worldTime;
        int timeOfDay;
        float temperature, humidity, cover, rain;
    } cases[] = {
        {0x0ULL, 0ULL, 3600, 295.738098f, 0.660000026f, 0.472019136f, 0.0f},
        {0x0ULL, 100000ULL, 21600, 302.485901f, 0.58939296f, 0.202678785f, 0.0f},
        {0x0ULL, 7777777ULL, 64800, 282.473602f, 0.697099507f, 0.624240816f, 0.248481631f},
        {0x5ULL, 123456ULL, 43200, 294.302612f, 0.559065998f, 0.338557154f, 0.0f},
        {0x5ULL, 987654321ULL, 0, 294.460785f, 0.619320095f, 0.426859319f, 0.0f},
        {0x123456789ABCDEFULL, 4000000ULL, 30000, 299.784821f, 0.781507313f, 0.61764431f, 0.23528862f},
    };
    for (const auto& c : cases) {
        WeatherManager weather(world);
        weather.init(GeneratorNode(c.seed));
        world.worldTime = c.worldTime;
        world.setTimeOfDay(c.timeOfDay);
        SCOPED_TRACE(testing::Message() << c.seed << " " << c.worldTime << " " << c.timeOfDay);
        EXPECT_NEAR(weather.getTemperature(), c.temperature, 1e-4f);
        EXPECT_NEAR(weather.getHumidity(), c.humidity, 1e-6f);
        EXPECT_NEAR(weather.getCloudCover(), c.cover, 1e-5f);
        EXPECT_NEAR(weather.getRainIntensity(), c.rain, 2e-5f);
    }
}

TEST_F(WeatherManagerTest, BeforeInitOnlyTheSunMoves) {
    // Without noise layers H = 0.66; the sun alone sets the temperature, and
    // with it the cloud threshold: 0.2 at 283.15 K (midnight), 0.5 at 303.15 K (noon).
    const struct {
        int timeOfDay;
        float temperature, cover, rain;
    } cases[] = {
        {0, 293.15f, 0.5027584f, 0.0055168f},
        {21600, 303.15f, (0.66f - 0.5f) / 0.5f, 0.0f},
        {64800, 283.15f, (0.66f - 0.2f) / 0.8f, 0.15f},
    };
    WeatherManager weather(world);
    for (const auto& c : cases) {
        world.setTimeOfDay(c.timeOfDay);
        world.worldTime = 987654321;
        SCOPED_TRACE(c.timeOfDay);
        EXPECT_NEAR(weather.getTemperature(), c.temperature, 1e-4f);
        EXPECT_NEAR(weather.getHumidity(), 0.66f, 1e-6f);
        EXPECT_NEAR(weather.getCloudCover(), c.cover, 1e-4f);
        EXPECT_NEAR(weather.getRainIntensity(), c.rain, 2e-4f);
    }
}

TEST_F(WeatherManagerTest, RainSpawnsDropsForTheTimeSinceTheLastCall) {
    WeatherManager weather(world);
    weather.init(GeneratorNode(0));
    world.worldTime = 7777777;
    world.setTimeOfDay(64800);
    float rain = weather.getRainIntensity();
    ASSERT_NEAR(rain, 0.248481631f, 2e-5f);

    Collector window;
    // Within the same millisecond as construction: nothing.
    weather.applyEffects(window);
    EXPECT_TRUE(window.particles.empty());

    // 16 ms: 0.016 s x 0.248 x 5000 = 19.88, rounded up.
    fakeNow += 16;
    weather.applyEffects(window);
    ASSERT_EQ(window.particles.size(), 20u);
    for (const auto& drop : window.particles) {
        float distance = std::hypot(drop.position.x, drop.position.y);
        EXPECT_GE(distance, 1.0f - 1e-5f);
        EXPECT_LT(distance, 30.0f);
        EXPECT_EQ(drop.position.z, 32.0f);
        EXPECT_EQ(drop.velocity, glm::vec3(0, 0, -4));
        EXPECT_EQ(drop.acceleration, glm::vec3(0));
        EXPECT_EQ(drop.startSize, glm::vec3(0.015625f, 0.015625f, 0.234375f));
        EXPECT_EQ(drop.endSize, drop.startSize);
        EXPECT_EQ(drop.startColor, glm::vec4(0.1f, 0.3f, 0.8f, 0.3f));
        EXPECT_EQ(drop.endColor, drop.startColor);
        EXPECT_EQ(drop.startTime, fakeNow);
        EXPECT_EQ(drop.endTime, fakeNow + 800);
    }

    // Hours without a frame while it rains: only the last 800 ms, a drop's
    // life, spawn (0.8 s x 0.248 x 5000 = 993.9, rounded up); a clock set
    // back spawns nothing.
    window.particles.clear();
    fakeNow += 10ull * 3600 * 1000;
    weather.applyEffects(window);
    EXPECT_EQ(window.particles.size(), 994u);
    window.particles.clear();
    fakeNow -= 60000;
    weather.applyEffects(window);
    EXPECT_TRUE(window.particles.empty());

    // A dry moment spawns nothing however long it has been.
    window.particles.clear();
    world.worldTime = 0;
    world.setTimeOfDay(3600);
    fakeNow += 5000;
    weather.applyEffects(window);
    EXPECT_TRUE(window.particles.empty());
}

} // namespace
