#pragma once
// The worn navigation item's HUD gadget at the top right: the minimap.
class MinimapController;
class Widget;

class MinimapPanel {
public:
    static Widget* build(MinimapController& controller);

private:
    // The map itself, following the player.
    static Widget* makeMapView(MinimapController& controller);
};
