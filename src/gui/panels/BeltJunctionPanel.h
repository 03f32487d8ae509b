#pragma once
// The belt junction's panel beside the player's inventory: the routing
// rules ("WHEN" a channel "EVERY" n-th stack of a kind "GOES TO" an
// output), each row editing its rule in the controller's copy and sending
// the change, and the statistics per item kind. The lists are rebuilt
// whenever the host's push moves their counter.
#include <functional>

#include "machines/MBeltJunction.h"

class BeltJunctionController;
class Widget;

class BeltJunctionPanel {
public:
    // The inventory screen with the junction's tabs on the right.
    static Widget* build(BeltJunctionController& controller);
    static Widget* getRightPanel(BeltJunctionController& controller);
    static Widget* makeFilterTab(BeltJunctionController& controller);
    static Widget* makeRuleList(BeltJunctionController& controller);
    static Widget* makeRule(BeltJunctionController& controller, size_t index);
    // Three toggles: the negative side, the positive side, straight on.
    static Widget* makeOutputBeltPicker(MBeltJunction::OutputBelt& output, std::function<void()> onChange);
    static Widget* makeStatsTab(BeltJunctionController& controller);
    static Widget* makeItemStatsList(BeltJunctionController& controller);
    static Widget* makeItemStat(BeltJunctionController& controller, size_t index);
};
