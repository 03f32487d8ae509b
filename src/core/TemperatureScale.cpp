/*
 * Converts temperature scales to one-letter texts and back. The three scales survive the round
 * trip, but bad input is treated differently: an unlisted value ends in crash, while unknown text,
 * even "k", gives Celsius.
 */
#include "core/TemperatureScale.h"

#include "core/Log.h"

std::string getTemperatureScaleEnumName(TemperatureScale scale) {
    switch (scale) {
    case TemperatureScale::Kelvin: return "K";
    case TemperatureScale::Celsius: return "C";
    case TemperatureScale::Fahrenheit: return "F";
    }
    crash("Invalid case.");
}

TemperatureScale getTemperatureScaleByEnumName(const std::string& name) {
    if (name == "K") return TemperatureScale::Kelvin;
    if (name == "F") return TemperatureScale::Fahrenheit;
    return TemperatureScale::Celsius;
}
