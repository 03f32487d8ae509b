#pragma once
// The pause menu of the in-game screen: back to the game, the player's
// progress pages and every settings page in one settings panel, and leaving
// the world.
#include "gui/CompoundWidget.h"

class WorldDisplay;

class EscapeMenu : public CompoundWidget {
public:
    explicit EscapeMenu(WorldDisplay& screen);
};
