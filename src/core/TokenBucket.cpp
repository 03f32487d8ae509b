/*
 * Refills on demand: take first credits the time since the last call, capped at burst, then spends
 * one token. isFull works out the same gain without storing it.
 */
#include "core/TokenBucket.h"

#include <algorithm>

bool TokenBucket::take(uint64_t nowMillis) {
    // At perSecond 2, a gap of 500 ms adds one token.
    if (started && nowMillis > last) tokens = std::min(burst, tokens + double(nowMillis - last) * perSecond / 1000.0);
    // An earlier time never moves last back, so no interval is credited twice.
    if (!started || nowMillis > last) last = nowMillis;
    started = true;
    if (tokens < 1.0) return false;
    tokens -= 1.0;
    return true;
}

bool TokenBucket::isFull(uint64_t nowMillis) const {
    if (!started) return true;
    const double gained = nowMillis > last ? double(nowMillis - last) * perSecond / 1000.0 : 0.0;
    return tokens + gained >= burst;
}
