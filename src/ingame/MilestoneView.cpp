/*
 * The constructor builds the achievement rows first, then the header, and frames both together.
 * The filter affects the rows alone: the percentage counts all achievements of the milestone,
 * hidden ones included. The listing test is static so that the milestone list can apply the same
 * rule before it creates a view.
 */
#include "ingame/MilestoneView.h"

#include <vector>

#include "core/Format.h"
#include "entities/Player.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Deck.h"
#include "gui/Frame.h"
#include "gui/Margin.h"
#include "gui/MenuButton.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/Label.h"
#include "ingame/AchievementFilter.h"
#include "ingame/MilestoneIconMaterial.h"
#include "progression/Milestone.h"
#include "render/Material.h"

namespace {

// Fully transparent, so it only takes up space; at size 0 by 0 it serves as an empty child where a
// row needs a placeholder.
Widget* milestoneViewGap(int width, int height) { return new Panel(glm::ivec2(width, height), glm::vec4(0.0f)); }

} // namespace

bool MilestoneView::isListed(Player& player, const std::string& milestoneId, int index) {
    return player.hasCompletedAchievement(milestoneId, index) || player.isAchievementReachable(milestoneId, index);
}

int MilestoneView::completionPercent(Player& player, const Milestone& milestone) {
    if (milestone.achievements.empty()) return 0;
    int done = 0;
    for (const auto& [index, achievement] : milestone.achievements)
        if (player.hasCompletedAchievement(milestone.id, index)) ++done;
    // Multiplied before dividing, as integer division would otherwise give 0 for anything
    // unfinished: 2 of 3 is 200 / 3 = 66. The early return above keeps the divisor from being
    // zero.
    return done * 100 / static_cast<int>(milestone.achievements.size());
}

MilestoneView::MilestoneView(Player& player, const Milestone& milestone, SelectionCallback onSelect,
                             const AchievementFilter& filter) {
    const glm::vec4 white(1.0f);
    std::vector<Widget*> rows;
    for (int index : milestone.achievementOrder) {
        // The order may name an index that has no achievement; the null test has to come before
        // the pointer is used.
        const Milestone::Achievement* achievement = milestone.findAchievement(index);
        if (!achievement || !isListed(player, milestone.id, index)) continue;
        const bool completed = player.hasCompletedAchievement(milestone.id, index);
        // Only completed achievements can be dropped here; the text query below applies to both
        // kinds.
        if (completed && !filter.showCompleted) continue;
        if (!achievement->matchesQuery(filter.query)) continue;
        Widget* mark = completed ? static_cast<Widget*>(new IconLabel(Material::accept)) : milestoneViewGap(0, 0);
        auto* icon = new IconLabel(milestoneIconMaterial(completed ? achievement->completedIcon : achievement->icon));
        auto* face = new Deck<Row, Center>(icon, milestoneViewGap(2, 0), new Label(achievement->title, white),
                                           WithProportion<1>{}, milestoneViewGap(0, 0), mark);
        // The callback and the id are copied into the click handler, which runs long after the
        // constructor's parameters are gone.
        rows.push_back((new MenuButton(face, [onSelect, id = milestone.id, index] { onSelect(id, index); }))
                           ->withoutClosingPopup());
    }

    // Asked of the player directly, not derived from the percentage; it picks the frame colour,
    // the icon and the colour of the percentage.
    const bool milestoneDone = player.hasCompletedMilestone(milestone.id);
    // In the percentage's format $+ is the placeholder and the % is literal, so 66 reads "66%".
    auto* header = new Deck<Row, Center>(
        (new Frame(milestoneDone ? Color::progressDone : Color::progressTodo,
                   new IconLabel(milestoneIconMaterial(milestoneDone ? milestone.completedIcon : milestone.icon))))
            ->withMargin(1),
        milestoneViewGap(2, 0), new Label(milestone.title, white), WithProportion<1>{}, milestoneViewGap(0, 0),
        new Label(formatString("$+%", completionPercent(player, milestone)),
                  milestoneDone ? Color::success : Color::faded));
    auto* box = new Margin<0, 5, 0, 5>((new Frame(Color::sectionBackground, new Column(rows)))->withMargin(0));
    addChildren(new Margin<2, 2, 2, 2>(
        new Frame(Color::sectionBackground, new Column(header, milestoneViewGap(0, 2), box))));
}
