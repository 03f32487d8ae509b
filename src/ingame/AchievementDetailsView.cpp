/*
 * Builds the whole page in the constructor: it looks up the achievement, picks a state label from
 * the player's progress, and puts that label above the description in a scroll panel. The label is
 * chosen once, so later progress needs a new view to show.
 */
#include "ingame/AchievementDetailsView.h"

#include "core/Format.h"
#include "entities/Player.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Frame.h"
#include "gui/Panel.h"
#include "gui/ScrollPanel.h"
#include "gui/widgets/Label.h"
#include "ingame/DocView.h"
#include "progression/MilestoneRegistry.h"

namespace {

// The achievement's description, laid out from its markup.
Widget* descriptionView(const std::string& markup) { return new DocView(220, markup); }

} // namespace

AchievementDetailsView::AchievementDetailsView(const std::shared_ptr<Player>& player, const std::string& milestoneId,
                                               int32_t index) {
    const Milestone* milestone = milestoneRegistry.findMilestone(milestoneId);
    // An unknown milestone and an unknown index both end up as null, and the view then holds just
    // the error label.
    const Milestone::Achievement* achievement = milestone ? milestone->findAchievement(index) : nullptr;
    if (!achievement) {
        addChildren(new Label("Invalid state!", {1, 1, 1, 1}));
        return;
    }
    Label* state;
    // Completion is tested first, so a finished achievement never shows as in progress or not
    // ready.
    if (player->hasCompletedAchievement(milestoneId, index)) state = new Label("COMPLETED", Color::positiveStat);
    else if (player->isAchievementReachable(milestoneId, index)) state = new Label("IN PROGRESS", Color::faded);
    else state = new Label("NOT READY", Color::negativeStat);
    auto* page = new Column(state, new Panel({0, 4}, {0, 0, 0, 0}), descriptionView(achievement->description));
    // The milestone and index in the key give each achievement's scroll panel its own name.
    addChildren(new ScrollPanel(formatString("/achievements/$+/$+/doc-view-scroll-panel", milestoneId, index), 100,
                                new Frame({0, 0, 0, 1}, page)));
}
