#pragma once
// The crate's right panel: its 60 slots in six columns of ten, numbered
// down each column and then to the next column on the right.
class CrateController;
class Widget;

class CratePanel {
public:
    static constexpr int columns = 6;
    static constexpr int slotsPerColumn = 10;

    static Widget* build(CrateController& controller);
};
