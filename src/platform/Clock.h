#pragma once
// The project clock: 64-bit milliseconds of the steady clock. Tests may put a
// source of their own in its place.
#include <cstdint>

namespace platform {
uint64_t steadyMillis();
// Replaces the clock's source; nullptr restores the steady clock.
void setMillisSource(uint64_t (*source)());
} // namespace platform
