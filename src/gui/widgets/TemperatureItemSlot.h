#pragma once
// A nuclear reactor chamber slot: tinted red when its cell is hot and blue
// when it is cold, with the cell's temperature as the first tool tip line
// (the only one while the slot is empty).
#include "gui/widgets/ItemSlot.h"

class NuclearReactorController;

class TemperatureItemSlot : public ItemSlot {
public:
    TemperatureItemSlot(NuclearReactorController* controller, int slot);

    void draw(GuiPainter& ctx) override;
    void getExtraToolTipLines(ToolTip& tip) override;
    void onHoveringOverEmpty(GuiPainter& ctx) override;

    // The controller's copy of this slot's cell temperature, in kelvin.
    int getTemperature() const;

private:
    NuclearReactorController* reactor;
    int slot;
};
