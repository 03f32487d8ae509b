#pragma once
// One achievement in the progression tree: its icon on a square whose border
// tells the player's state (green: completed; pulsing: reachable; grey, no
// border: prerequisites missing). Hovering shows the title, the milestone
// and the state; a left click opens the achievement's details in a popup.
// The state is read anew every frame.
#include <cstdint>
#include <memory>
#include <string>

#include "gui/Widget.h"
#include "progression/Milestone.h"

class Player;

class ProgressionTreeNode : public Widget {
public:
    // The milestone must be registered and hold the index.
    ProgressionTreeNode(std::shared_ptr<Player> player, std::string milestoneId, int32_t achievementIndex);

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {10, 10}; }
    void onMouseUp(uint8_t button) override;

    const std::string& getMilestoneId() const { return milestoneId; }
    int32_t getAchievementIndex() const { return achievementIndex; }

private:
    std::string milestoneId;
    int32_t achievementIndex;
    const Milestone* milestone;
    const Milestone::Achievement* achievement;
    std::shared_ptr<Player> player;
};
