#pragma once
// One milestone the player has reached, as the achievement list shows it: a
// header with the milestone's icon, title and completion percentage above
// one clickable row per listed achievement the filter lets through.
// Built once from the player's progress; the list is rebuilt to show changes.
#include <cstdint>
#include <functional>
#include <string>

#include "gui/CompoundWidget.h"

class Milestone;
class Player;
struct AchievementFilter;

class MilestoneView : public CompoundWidget {
public:
    // Called with the milestone's id and the index of the clicked achievement.
    using SelectionCallback = std::function<void(const std::string& milestoneId, int32_t index)>;

    MilestoneView(Player& player, const Milestone& milestone, SelectionCallback onSelect,
                  const AchievementFilter& filter);

    // An achievement is listed once reached, or once every prerequisite is:
    // one reached before its prerequisites is listed too.
    static bool isListed(Player& player, const std::string& milestoneId, int index);
    // The share of the milestone's achievements that are completed, in
    // whole percent (rounded down); 0 for a milestone without any.
    static int completionPercent(Player& player, const Milestone& milestone);
};
