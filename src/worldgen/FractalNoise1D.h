#pragma once
// A sum of one-dimensional noises, each stretched over an integer period of
// the sampled coordinate (world ticks for the weather).
#include <cstdint>
#include <vector>

#include "worldgen/Perlin1D.h"

class FractalNoise1D {
public:
    struct Layer {
        Perlin1D perlin;
        uint64_t period;
        float amplitude;
    };

    // Period must not be 0.
    void addLayer(GeneratorNode node, uint64_t period, float amplitude);
    // The sum of the layers at t; 0 without layers.
    float sample(uint64_t t) const;

    const std::vector<Layer>& getLayers() const { return layers; }

private:
    std::vector<Layer> layers;
};
