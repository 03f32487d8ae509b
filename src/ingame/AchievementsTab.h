#pragma once
// The escape menu's achievements page: milestone by milestone, the
// achievements the player can work on or has completed, filtered by a search
// text and a switch that hides completed ones. Clicking one shows its details
// under a breadcrumb back to the list. What the user chose lives in the
// runtime state cache and survives the menu.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gui/CompoundWidget.h"
#include "ingame/AchievementFilter.h"

class Player;

class AchievementsTab : public CompoundWidget {
public:
    struct State {
        // Set together, cleared together.
        std::optional<std::string> selectedMilestone;
        std::optional<int32_t> selectedAchievement;
        int32_t listScroll = 0;
        AchievementFilter filter;
    };
    static inline const std::string StateKey = "/escape-menu/achievements-tab";

    explicit AchievementsTab(std::shared_ptr<Player> player);
    ~AchievementsTab() override;

private:
    std::shared_ptr<State> state;
};
