#pragma once
// A world's weather: temperature, humidity, cloud cover and rain, derived
// from the world time and the time of day through two slow noises. Nothing is
// stored; a server and its clients agree as long as they share the seed node
// and the time.
#include <cstdint>

#include "worldgen/FractalNoise1D.h"
#include "worldgen/GeneratorNode.h"

class IParticleEmitter;
class World;

class WeatherManager {
public:
    explicit WeatherManager(World& world);

    // Adds the noises' layers, drawn from the node; called once.
    void init(GeneratorNode node);

    // Kelvin.
    float getTemperature() const;
    // 0 to 1.
    float getHumidity() const;
    // 0 to 1.
    float getCloudCover() const;
    // 0 to 1.
    float getRainIntensity() const;

    // Spawns the rain falling since the last call around the window's
    // reference position, 5000 drops per second at full rain.
    void applyEffects(IParticleEmitter& window);

    const GeneratorNode& getNode() const { return node; }

private:
    // Humidity above which clouds form at a temperature.
    float getCloudThreshold(float temperature) const;

    FractalNoise1D temperatureNoise;
    FractalNoise1D humidityNoise;
    World& world;
    uint64_t lastEffectTicks;
    GeneratorNode node;
};
