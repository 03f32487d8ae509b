#pragma once
// The progression tree of a player: the achievement graph with a node per
// achievement showing the player's state (the escape menu's page and the
// in-game overlay of the progression key).
#include <memory>

#include "gui/CompoundWidget.h"
#include "ingame/AchievementGraphView.h"

class Player;

class ProgressionTreeTab : public CompoundWidget {
public:
    explicit ProgressionTreeTab(std::shared_ptr<Player> player);

private:
    // Lent to the graph view and its nodes, which the tab outlives.
    AchievementGraphView::Settings settings;
};
