#pragma once
// A tank gauge: one pixel per 1000 ml of the capacity, the named fluid's
// texture rising from the bottom to the amount (both read every frame), and
// scale marks every 5000 ml.
#include <string>

#include "gui/Widget.h"

class FluidLevelIndicator : public Widget {
public:
    FluidLevelIndicator(const std::string& fluidName, const int& amount, int capacity)
        : fluidName(fluidName), amount(amount), capacity(capacity) {}

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {10, capacity / 1000 + 1}; }

    const std::string& getFluidName() const { return fluidName; }
    const int& getAmount() const { return amount; }
    int getCapacity() const { return capacity; }

private:
    const std::string& fluidName;
    const int& amount;
    int capacity;
};
