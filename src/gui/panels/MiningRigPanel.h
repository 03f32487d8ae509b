#pragma once
// The right-hand part of the mining rig's panel: the title and the tabs
// (storage and statistics, filter, data outputs, settings, help).
class MiningRigController;
class Widget;

class MiningRigPanel {
public:
    static Widget* build(MiningRigController& controller);
    static Widget* makeMainTab(MiningRigController& controller);
    static Widget* makeFilterTab(MiningRigController& controller);
    static Widget* makeDataOutputsTab(MiningRigController& controller);
};
