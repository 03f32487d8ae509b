#pragma once
// What the particle-emitting block effects share: their random draws and their
// emission clock on the project's millisecond counter.
#include <cstdint>
#include <random>

namespace effect_emission {

// Uniform in [0, 1) from the generator's top 24 bits.
inline float uniform(std::mt19937& generator) {
    return static_cast<float>(generator() >> 8) * 0x1.0p-24f;
}

// The whole periods of `period` ms that passed from `last` to `now` (32-bit
// arithmetic, so the difference survives the counter's wrap); `last` advances
// by them, and `start` gets that advanced time on the 64-bit clock, so the odd
// milliseconds stay for the next call.
inline uint32_t takeDuePeriods(uint32_t& last, uint64_t now, uint32_t period, uint64_t& start) {
    const uint32_t elapsed = static_cast<uint32_t>(now) - last;
    const uint32_t due = elapsed / period;
    last += due * period;
    start = now - elapsed % period;
    return due;
}

} // namespace effect_emission
