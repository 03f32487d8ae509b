/*
 * Draws one graph node and turns mouse drags into position changes in the graph model. A press
 * stores in the anchors the start position of each node to move, each mouse move writes start plus
 * total travel for them, and the release empties the set. Moves and releases act only while this
 * node is the dragged widget.
 */
#include "ingame/AchievementEditorNode.h"

#include <vector>

#include "core/Format.h"
#include "gui/Color.h"
#include "gui/ToolTip.h"
#include "ingame/MilestoneIconMaterial.h"
#include "progression/AchievementGraph.h"
#include "progression/MilestoneRegistry.h"
#include "render/GuiPainter.h"

AchievementEditorNode::AchievementEditorNode(const std::string& milestoneId, int32_t index,
                                             AchievementGraphView::Settings& settings)
    : settings(&settings) {
    const Milestone& milestone = milestoneRegistry.getMilestone(milestoneId);
    achievement = milestone.achievements.at(index).get();
    milestoneTitle = milestone.title;
    tag = formatString("$+/$+", milestoneId, index);
    // A milestone id that starts with '$' makes a join node, drawn as a bare square without icon
    // or tooltip.
    isJoin = !milestoneId.empty() && milestoneId[0] == '$';
}

AchievementEditorNode::~AchievementEditorNode() = default;

glm::ivec2 AchievementEditorNode::getMinSize() { return isJoin ? glm::ivec2(4, 4) : glm::ivec2(10, 10); }

void AchievementEditorNode::draw(GuiPainter& ctx) {
    const bool hovered = isMouseInside();
    GuiPainter::color = hovered ? Color::selection : Color::widgetBackground;
    ctx.drawRect(0, 0, currentSize.x, currentSize.y);
    if (isJoin) return;
    GuiPainter::color = glm::vec4(1, 1, 1, 1);
    ctx.drawMaterial(milestoneIconMaterial(achievement->completedIcon), 1, 1);
    if (!hovered) return;
    ToolTip& tip = ctx.createToolTip();
    tip.addLine(Color::focused, achievement->title);
    tip.addLine(milestoneTitle);
    tip.addLine(formatString("Depth: $+", AchievementGraph::getNodeDepth(tag)));
}

void AchievementEditorNode::onMouseDown(uint8_t button) {
    Widget::onMouseDown(button);
    if (!isMouseInside() || (button != 1 && button != 3)) return;
    // Kept in absolute coordinates because the node itself moves during the drag, and a start
    // relative to it would shift along.
    dragStart = absPos + mousePos;
    anchors[tag] = AchievementGraph::getNodePos(tag);
    if (button == 3) {
        bool changed = true;
        // One pass is not enough when a dependent is listed before its prerequisite. With C
        // needing B, B needing A and the order C, B, A, a drag of A adds B in the first pass and C
        // in the second; the third adds nothing and ends the loop.
        while (changed) {
            changed = false;
            rescanAnchorNodes(changed);
        }
    }
    dragged = this;
}

void AchievementEditorNode::rescanAnchorNodes(bool& changed) {
    std::vector<const Milestone*> milestones;
    milestoneRegistry.getSortedMilestoneList(milestones);
    for (const Milestone* milestone : milestones)
        for (const auto& [index, other] : milestone->achievements) {
            std::string otherTag = formatString("$+/$+", milestone->id, index);
            // A node already anchored keeps its recorded start. One deeper than maxDepth stays put
            // and passes nothing on to its own dependents.
            if (anchors.count(otherTag) || AchievementGraph::getNodeDepth(otherTag) > settings->maxDepth) continue;
            for (const Milestone::Dependency& dependency : other->dependencies) {
                if (!anchors.count(dependency.tag())) continue;
                anchors[otherTag] = AchievementGraph::getNodePos(otherTag);
                changed = true;
                break;
            }
        }
}

void AchievementEditorNode::onMouseMoved(glm::ivec2 pos) {
    Widget::onMouseMoved(pos);
    if (dragged != this) return;
    // Measured from the press, not from the previous event, so moves do not accumulate: pressed at
    // x 100 and now at 130, each anchor sits at its start plus 30.
    const glm::ivec2 moved = absPos + pos - dragStart;
    for (const auto& [anchored, start] : anchors) AchievementGraph::setNodePos(anchored, start + moved);
}

void AchievementEditorNode::onMouseUp(uint8_t) {
    if (dragged != this) return;
    dragged = nullptr;
    anchors.clear();
}
