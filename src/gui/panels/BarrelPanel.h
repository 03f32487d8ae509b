#pragma once
// The barrel's right panel: a caption naming its tier (rebuilt when the
// tier arrives), then the supply slot over the fluid gauge over the drain
// slot, the arrows showing the flow.
#include <optional>

#include "blocks/kinds/Barrel.h"

class BarrelController;
class Widget;

class BarrelPanel {
public:
    static Widget* build(BarrelController& controller);
    // "Barrel" before the tier is known; the tier's icon and name; an alert
    // for a tier the game does not have.
    static Widget* caption(std::optional<BarrelTier> tier);
};
