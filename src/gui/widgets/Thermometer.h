#pragma once
// A thermometer: a column filled to the temperature (kelvin, read every
// frame) against the maximum, with both in the preferred scale as tool tip.
#include "gui/Widget.h"

class Thermometer : public Widget {
public:
    Thermometer(const int& temperature, int maximum) : temperature(temperature), maximum(maximum) {}

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {7, 100}; }

    const int* getTemperature() const { return &temperature; }
    int getMaximum() const { return maximum; }

private:
    const int& temperature;
    int maximum;
};
