#pragma once
// The ping indicator of one server row: an animation while the ping runs, an
// error icon when it failed, and bars by the round-trip time once answered
// (chosen when the answer comes, not redrawn for a later time). Hovered, it
// tells the address and how the ping went.
#include "gui/CompoundWidget.h"

class Pinger;

class PingView : public CompoundWidget {
public:
    // The pinger is not owned; it outlives the view (the row holds both).
    explicit PingView(Pinger* pinger);

    void draw(GuiPainter& ctx) override;

private:
    Pinger* pinger;
};
