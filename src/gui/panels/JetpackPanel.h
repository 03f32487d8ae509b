#pragma once
// The worn jetpack's HUD gadget at the bottom right: its icon beside a gauge
// of the fluid the host pushed.
class JetpackController;
class Widget;

class JetpackPanel {
public:
    static Widget* build(JetpackController& controller);
};
