#pragma once
// The substation's panel beside the player's inventory: the stored energy
// between its supply and drain slots, a condition per data channel, the
// energy flow, and the configuration page.
#include <cstddef>

#include "World/DataLink.h"

class Material;
class SubstationController;
class Widget;

class SubstationPanel {
public:
    static Widget* getRightPanel(SubstationController& controller);
    static Widget* makeBatteryLevelPage(SubstationController& controller);
    static Widget* makeDataOutputsPage(SubstationController& controller);
    static Widget* makeConditionRow(SubstationController& controller, DataLink::Channel channel, Material& icon);
    static Widget* makeStatsPage(SubstationController& controller);
};
