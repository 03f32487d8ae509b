#pragma once
// A rate with bursts: up to `burst` takes at once, then `perSecond` more
// each second. Time comes from the caller, in milliseconds of a steady clock.
#include <cstdint>

class TokenBucket {
public:
    TokenBucket(double burst, double perSecond) : burst(burst), perSecond(perSecond), tokens(burst) {}

    // One take at `nowMillis`; false, taking nothing, when none is left.
    bool take(uint64_t nowMillis);
    // Whether the burst is whole at `nowMillis`: a bucket in this state
    // behaves as a new one.
    bool isFull(uint64_t nowMillis) const;

private:
    double burst;
    double perSecond;
    double tokens;
    uint64_t last = 0;
    bool started = false;
};
