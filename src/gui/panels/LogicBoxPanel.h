#pragma once
// The right-hand part of the logic box's panel: one row per output channel
// (red, green, blue, magenta) with its inputs and operator, over the
// settings.
#include <cstdint>

class LogicBoxController;
class Material;
class Widget;

class LogicBoxPanel {
public:
    static Widget* build(LogicBoxController& controller);
    // Output channel `index` = left input, operator, right input; an input
    // the operator does not read shows as a grey block.
    static Widget* makeChannelRow(LogicBoxController& controller, Material& channel, uint8_t index);
};
