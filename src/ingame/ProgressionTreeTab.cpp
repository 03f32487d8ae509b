/*
 * Fills the tab with one achievement graph and gives it a factory that turns a milestone id and
 * index into a widget. The factory holds the player by shared pointer, so nodes can be made for as
 * long as the graph keeps it.
 */
#include "ingame/ProgressionTreeTab.h"

#include <string>

#include "entities/Player.h"
#include "gui/Color.h"
#include "gui/Panel.h"
#include "gui/widgets/ProgressionTreeNode.h"

ProgressionTreeTab::ProgressionTreeTab(std::shared_ptr<Player> player) {
    addChildren(new AchievementGraphView(
        settings, [player](const std::string& milestoneId, int32_t index, AchievementGraphView::Settings&) -> Widget* {
            // The join nodes of the pseudo-milestone are small squares, green once passed.
            if (milestoneId.starts_with('$'))
                return new Panel(glm::ivec2(4, 4), player->hasCompletedAchievement(milestoneId, index)
                                                       ? Color::positiveStat
                                                       : Color::disabled);
            return new ProgressionTreeNode(player, milestoneId, index);
        }));
}
