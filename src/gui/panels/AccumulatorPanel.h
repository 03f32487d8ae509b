#pragma once
// The accumulator's right panel: the supply slot over the battery gauge of
// the stored energy over the drain slot, the arrows showing the flow.
class AccumulatorController;
class Widget;

class AccumulatorPanel {
public:
    static Widget* build(AccumulatorController& controller);
};
