#pragma once
// One achievement's page: its state (completed, in progress or not ready)
// above its description, in a scroll panel that keeps its own offset per
// achievement.
#include <cstdint>
#include <memory>
#include <string>

#include "gui/CompoundWidget.h"

class Player;

class AchievementDetailsView : public CompoundWidget {
public:
    // A milestone or index the content does not declare shows "Invalid state!".
    AchievementDetailsView(const std::shared_ptr<Player>& player, const std::string& milestoneId, int32_t index);
};
