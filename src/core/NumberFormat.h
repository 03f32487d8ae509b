#pragma once
// Numbers as the player reads them: data sizes, durations in ticks and
// temperatures.
#include <cstdint>
#include <string>

#include "core/TemperatureScale.h"

// "1.49 KB": up to 1024 of a unit before the next, hundredths truncated.
std::string formatDataSize(uint64_t bytes);
// "1h:02m:03s"; a tick is 1/60 of a second.
std::string formatTicks(uint64_t ticks);
// In the running session's preferred scale.
std::string formatTemperature(int kelvin);
std::string formatTemperature(int kelvin, TemperatureScale scale);
