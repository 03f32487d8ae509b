/*
 * Turns world time into weather through a chain of readings: temperature sets a cloud threshold,
 * humidity above it becomes cloud cover, and cover above one half becomes rain. A reading
 * recomputes those it rests on, so init has to add the noise layers before the first one.
 * applyEffects alone keeps state from call to call, the time it last ran, and turns rain and
 * elapsed time into particles.
 */
#include "worldgen/WeatherManager.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "World/World.h"
#include "core/MathUtil.h"
#include "platform/Clock.h"
#include "worldgen/IParticleEmitter.h"

WeatherManager::WeatherManager(World& world) : world(world), lastEffectTicks(platform::steadyMillis()) {}

void WeatherManager::init(GeneratorNode weatherNode) {
    node = weatherNode;
    // Periods in world ticks: an hour and half a day of play.
    temperatureNoise.addLayer(node(0x74AD1B45F03CE246), 3600, 4);
    temperatureNoise.addLayer(node(0x7F3B1B45F03CE246), 43200, 7);
    humidityNoise.addLayer(node(0xAFC0C5429FFEFE15), 3600, 1);
    humidityNoise.addLayer(node(0xD5D0D85AC86FEB86), 43200, 1);
}

float WeatherManager::getTemperature() const {
    return 293.15f + 10 * std::sin(world.getSolarAngle()) + temperatureNoise.sample(world.getWorldTime());
}

float WeatherManager::getHumidity() const {
    return std::min(1.0f, (humidityNoise.sample(world.getWorldTime()) + 2) * 0.33f);
}

float WeatherManager::getCloudThreshold(float temperature) const {
    return std::clamp(expWithControlPoints(temperature, {283.15f, 0.2f}, {303.15f, 0.5f}), 0.0f, 1.0f);
}

float WeatherManager::getCloudCover() const {
    float threshold = getCloudThreshold(getTemperature());
    float humidity = getHumidity();
    if (humidity < threshold) return 0;
    // Stretches the part above the threshold to the full range: humidity 0.8 over threshold 0.5
    // gives cover 0.6, and from that rain 0.2.
    return (humidity - threshold) / (1 - threshold);
}

float WeatherManager::getRainIntensity() const {
    float cover = getCloudCover();
    return cover < 0.5f ? 0 : (cover - 0.5f) * 2;
}

void WeatherManager::applyEffects(IParticleEmitter& window) {
    float rain = getRainIntensity();
    uint64_t now = platform::steadyMillis();
    // A drop lives 800 ms, so a longer gap (frames stalled for hours, a clock
    // set back) spawns only what that span would show, not millions of drops.
    constexpr uint64_t dropLife = 800;
    uint64_t elapsed = now >= lastEffectTicks ? std::min(now - lastEffectTicks, dropLife) : 0;
    // Moves on even when it is dry, so that dry time does not count once rain starts.
    lastEffectTicks = now;
    float count = static_cast<float>(elapsed) / 1000 * rain * 5000;
    // Negated so that a NaN count returns here too.
    if (!(count > 0)) return;

    std::mt19937 generator(std::random_device{}());
    // 24 bits fit a float exactly, so the result stays below 1.
    auto unit = [&generator] { return static_cast<float>(generator() >> 8) * 0x1p-24f; };
    // A fraction rounds up: a count of 2.3 spawns three drops.
    for (uint32_t k = 0; static_cast<float>(k) < count; ++k) {
        float angle = unit() * 6.283f;
        float distance = unit() * 29 + 1;
        IParticleEmitter::Particle drop;
        drop.position = {std::sin(angle) * distance, std::cos(angle) * distance, 32.0f};
        drop.velocity = {0.0f, 0.0f, -4.0f};
        drop.startSize = drop.endSize = {0.015625f, 0.015625f, 0.234375f};
        drop.startColor = drop.endColor = {0.1f, 0.3f, 0.8f, 0.3f};
        drop.startTime = now;
        drop.endTime = now + dropLife;
        window.emitParticle(drop);
    }
}
