/*
 * Walks the registry's sorted milestones and stacks one view for each that passes. The filter is
 * only handed on to the views, so a milestone stays in the list even when the filter hides all its
 * rows.
 */
#include "ingame/MilestoneListView.h"

#include <vector>

#include "entities/Player.h"
#include "gui/Column.h"
#include "progression/MilestoneRegistry.h"

MilestoneListView::MilestoneListView(Player& player, const MilestoneView::SelectionCallback& onSelect,
                                     const AchievementFilter& filter) {
    std::vector<const Milestone*> milestones;
    milestoneRegistry.getSortedMilestoneList(milestones);
    std::vector<Widget*> views;
    for (const Milestone* milestone : milestones) {
        if (milestone->id.starts_with('$')) continue;
        // Shown once one of its achievements is listed.
        bool listed = false;
        for (int index : milestone->achievementOrder)
            listed = listed || MilestoneView::isListed(player, milestone->id, index);
        // A milestone with an empty achievement order never sets the flag and is left out.
        if (!listed) continue;
        views.push_back(new MilestoneView(player, *milestone, onSelect, filter));
    }
    addChildren(new Column(views));
}
