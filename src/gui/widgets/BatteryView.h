#pragma once
// A battery gauge: a casing (capacity / energy per pixel) high, filled from
// the bottom to the charge it reads every frame, with a glow inside the fill
// and a tip that lights when the charge is full.
#include "gui/Widget.h"

class BatteryView : public Widget {
public:
    BatteryView(const int& charge, int capacity, int energyPerPixel, int width)
        : charge(charge), capacity(capacity), energyPerPixel(energyPerPixel), width(width) {}

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {width, capacity / energyPerPixel}; }

    const int& getCharge() const { return charge; }
    int getCapacity() const { return capacity; }

private:
    const int& charge;
    int capacity;
    int energyPerPixel;
    int width;
};
