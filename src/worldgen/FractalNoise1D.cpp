/*
 * Sums noise layers, each sampled on its own period.
 */
#include "worldgen/FractalNoise1D.h"

void FractalNoise1D::addLayer(GeneratorNode node, uint64_t period, float amplitude) {
    layers.push_back(Layer{Perlin1D(node), period, amplitude});
}

float FractalNoise1D::sample(uint64_t t) const {
    float sum = 0;
    for (const Layer& layer : layers) {
        // The remainder precedes the float conversion, keeping fractions fine at large t: 250 with
        // period 100 gives x = 0.5.
        float x = static_cast<float>(t % layer.period) / static_cast<float>(layer.period);
        sum += layer.amplitude * layer.perlin.sample(t / layer.period, x);
    }
    return sum;
}
