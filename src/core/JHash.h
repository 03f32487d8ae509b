#pragma once
// Scrambles one 32-bit integer (world generation's deterministic noise). Its
// results decide generated terrain, so they must never change.
#include <cstdint>

constexpr uint32_t jhash(uint32_t x) {
    x *= 1025; // x += x << 10
    x ^= x >> 6;
    x *= 9; // x += x << 3
    x ^= x >> 11;
    x *= 32769; // x += x << 15
    return x;
}
