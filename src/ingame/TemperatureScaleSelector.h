#pragma once
// Three icon toggles choosing how temperatures are shown (Celsius,
// Fahrenheit, kelvin), bound to the setting preferredTemperatureScale; every
// choice rewrites the settings file.
#include "gui/CompoundWidget.h"

class TemperatureScaleSelector : public CompoundWidget {
public:
    TemperatureScaleSelector();
};
