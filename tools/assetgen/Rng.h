#pragma once
// A small seeded generator (SplitMix64): the same seed gives the same assets
// on every machine, unlike the standard distributions.
#include <cstdint>
#include <string>

class Rng {
public:
    explicit Rng(uint64_t seed) : state(seed) {}
    // Seeds from a name, so each asset has its own stream.
    explicit Rng(const std::string& name) : state(1469598103934665603ull) {
        for (unsigned char c : name) state = (state ^ c) * 1099511628211ull;
    }

    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    // Uniform in [-1, 1).
    double signedUnit() { return unit() * 2.0 - 1.0; }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }

private:
    uint64_t state;
};
