#pragma once
// The achievement list: one MilestoneView per milestone the player has
// reached (some achievement of it listed: reached or reachable), sorted by
// title. The join
// nodes' pseudo-milestone is never listed. Built once; rebuilt to follow
// the filter or the player's progress.
#include "gui/CompoundWidget.h"
#include "ingame/MilestoneView.h"

class Player;
struct AchievementFilter;

class MilestoneListView : public CompoundWidget {
public:
    MilestoneListView(Player& player, const MilestoneView::SelectionCallback& onSelect,
                      const AchievementFilter& filter);
};
