#pragma once
// What nuclear reactor components need of the reactor they sit in: the
// reactor machine offers it beside its own interface, and components reach
// it from the reactor they are given. Cells are (x, y), 0 to 7.
#include <glm/vec2.hpp>
#include <string>

class INuclearReactorAccess {
public:
    // Takes that much of the fluid from the reactor's tank or fluid input;
    // false (nothing taken) when there is not enough.
    virtual bool tryConsumeFluid(const std::string& fluidName, int amount) = 0;
    // Adds energy to the reactor's store, up to its capacity.
    virtual void generateEnergy(int joules) = 0;
    virtual void heatCell(glm::ivec2 cell, int kelvin) = 0;
    virtual int getCellTemperature(glm::ivec2 cell) = 0;
    virtual void setCellTemperature(glm::ivec2 cell, int kelvin) = 0;
    virtual void meltdown() = 0;
    virtual void explode() = 0;
    // The reactor's counts of active fission and plutonium capture cells.
    virtual void addActiveFissionCell() = 0;
    virtual void addActiveCaptureCell() = 0;

protected:
    ~INuclearReactorAccess() = default;
};
