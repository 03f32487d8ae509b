/*
 * Looks up the milestone and achievement once, at construction, and keeps pointers to them for
 * titles and icons. What changes is the player's state: draw asks for it and derives the border,
 * the icon and the last tool tip line from the same two flags, so they agree within a frame. A
 * click passes the same player, milestone and index on to the details popup.
 */
#include "gui/widgets/ProgressionTreeNode.h"

#include <cmath>

#include "entities/Player.h"
#include "gui/Color.h"
#include "gui/PopupPresentation.h"
#include "gui/ToolTip.h"
#include "ingame/AchievementDetailsView.h"
#include "ingame/MilestoneIconMaterial.h"
#include "platform/Sdl.h"
#include "progression/MilestoneRegistry.h"
#include "render/GuiPainter.h"
#include "render/Material.h"

// Members are initialised in the order the class declares them, so milestoneId must stay before
// milestone, and milestone before achievement. The lookup goes through this->milestoneId because
// the parameter of that name has already been moved from.
ProgressionTreeNode::ProgressionTreeNode(std::shared_ptr<Player> player, std::string milestoneId,
                                         int32_t achievementIndex)
    : milestoneId(std::move(milestoneId)), achievementIndex(achievementIndex),
      milestone(&milestoneRegistry.getMilestone(this->milestoneId)),
      achievement(milestone->achievements.at(achievementIndex).get()), player(std::move(player)) {}

void ProgressionTreeNode::draw(GuiPainter& ctx) {
    const int w = currentSize.x, h = currentSize.y;
    const bool completed = player->hasCompletedAchievement(milestoneId, achievementIndex);
    const bool reachable = !completed && player->isAchievementReachable(milestoneId, achievementIndex);
    if (completed || reachable) {
        glm::vec4 border = Color::positiveStat;
        if (!completed) {
            // About 1.26 s a pulse.
            const float pulse = 0.3f * std::sin(static_cast<float>(sdl::getTicks()) / 200.0f);
            // The sine swings red, green and blue by up to 0.3 either way and leaves alpha alone.
            border = Color::progressNodeActive + glm::vec4(pulse, pulse, pulse, 0.0f);
        }
        GuiPainter::color = border;
        ctx.drawRect(0, 0, w, h);
        GuiPainter::color = Color::widgetBackground;
        // Leaves a border one pixel wide: in a 10 x 10 node the inner square is 8 x 8.
        ctx.drawRect(1, 1, w - 2, h - 2);
    } else {
        GuiPainter::color = Color::disabled;
        ctx.drawRect(0, 0, w, h);
    }
    GuiPainter::color = glm::vec4(1.0f);
    ctx.drawMaterial(milestoneIconMaterial(completed ? achievement->completedIcon : achievement->icon), 1, 1);

    if (!isMouseInside()) return;
    setCursor(Material::cursor, glm::ivec2(0, 0));
    ToolTip& tip = ctx.createToolTip();
    tip.addLine(Color::focused, achievement->title);
    tip.addLine(milestone->title);
    if (completed) tip.addLine(Color::positiveStat, "COMPLETED");
    else if (reachable) tip.addLine(Color::faded, "IN PROGRESS");
    else tip.addLine(Color::negativeStat, "NOT READY");
}

void ProgressionTreeNode::onMouseUp(uint8_t button) {
    Widget::onMouseUp(button);
    if (!isMouseInside() || button != 1) return;
    openPopup(PopupPresentation::fullscreenWithMargin(0.2f),
              new AchievementDetailsView(player, milestoneId, achievementIndex));
}
