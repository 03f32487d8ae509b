#pragma once
// The right-hand part of the quartz clock's panel: the tab of the four
// channels' periods, its saved settings, and the recharge slot beside the
// energy gauge.
#include <cstdint>

class Material;
class QuartzClockController;
class Widget;

class QuartzClockPanel {
public:
    static Widget* build(QuartzClockController& controller);
    // The row that sets one channel's period, from 0 (always off) to 60 ticks.
    static Widget* makePeriodSetter(QuartzClockController& controller, Material& channelIcon, int32_t channel);
};
