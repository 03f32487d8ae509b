/*
 * Raw values become short display text through formatString; the one-argument temperature overload
 * takes its scale from the global settings.
 */
#include "core/NumberFormat.h"

#include <cmath>
#include <iomanip>

#include "core/Format.h"
#include "core/Log.h"
#include "core/Settings.h"

std::string formatDataSize(uint64_t bytes) {
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB"};
    // Hundredths in 128 bits: sizes from about 184 PB up would wrap in 64.
    unsigned __int128 hundredths = static_cast<unsigned __int128>(bytes) * 100;
    int unit = 0;
    // Each step divides by 1024: 1526 bytes are 152600 hundredths, then 149, shown as 1.49 KB.
    // Even the largest 64-bit size stops at EB, inside the table.
    while (hundredths > 102400) {
        hundredths >>= 10;
        ++unit;
    }
    return formatString("$+ $+", static_cast<double>(static_cast<uint64_t>(hundredths)) / 100, units[unit]);
}

std::string formatTicks(uint64_t ticks) {
    // The width lasts for one number only, so it is set again for the seconds. 223380 ticks give
    // 1h:02m:03s.
    return formatString("$+h:$+$+$+m:$+$+$+s", ticks / 216000, std::setw(2), std::setfill('0'), (ticks / 3600) % 60,
                        std::setw(2), std::setfill('0'), (ticks / 60) % 60);
}

std::string formatTemperature(int kelvin) {
    return formatTemperature(kelvin, settings.preferredTemperatureScale);
}

std::string formatTemperature(int kelvin, TemperatureScale scale) {
    switch (scale) {
    case TemperatureScale::Kelvin: return formatString("$+ K", kelvin);
    // Widened first, so that subtracting from a value near the lowest int cannot overflow.
    case TemperatureScale::Celsius: return formatString("$+ \u00b0C", static_cast<int64_t>(kelvin) - 273);
    case TemperatureScale::Fahrenheit: {
        double fahrenheit = (kelvin - 273.15) * static_cast<double>(1.8f) + 32;
        return formatString("$+ \u00b0F", std::round(static_cast<float>(fahrenheit)));
    }
    }
    crash("Invalid case.");
}
