#pragma once
#include <string>

enum class TemperatureScale : int {
    Kelvin = 0,
    Celsius = 1,
    Fahrenheit = 2,
};

// "K", "C" or "F"; any other value is fatal ("Invalid case.").
std::string getTemperatureScaleEnumName(TemperatureScale scale);
// "K" gives kelvin, "F" Fahrenheit, every other text Celsius.
TemperatureScale getTemperatureScaleByEnumName(const std::string& name);
