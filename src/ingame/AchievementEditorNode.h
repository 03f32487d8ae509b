#pragma once
// A node of the achievement graph editor: a small square with the
// achievement's icon (a plain 4 × 4 square for a join node). A left drag
// moves the node; a right drag moves it with every shown node that depends
// on it, directly or through others. Positions change in the graph model at
// once.
#include <cstdint>
#include <string>
#include <unordered_map>

#include <glm/vec2.hpp>

#include "gui/Widget.h"
#include "ingame/AchievementGraphView.h"
#include "progression/Milestone.h"

class AchievementEditorNode : public Widget {
public:
    // An index the milestone lacks is out of range.
    AchievementEditorNode(const std::string& milestoneId, int32_t index, AchievementGraphView::Settings& settings);
    ~AchievementEditorNode() override;

    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override;
    void onMouseMoved(glm::ivec2 pos) override;
    // Ends this node's drag; no more.
    void onMouseUp(uint8_t button) override;
    void onMouseDown(uint8_t button) override;
    void onScroll(int) override {}
    void onKeyDown(uint32_t) override {}
    void onKeyUp(uint32_t) override {}
    void onTextInput(std::string) override {}
    void onPopupClosed() override {}
    void getInternalTabOrder(std::vector<Widget*>&) override {}

    const std::string& getTag() const { return tag; }

private:
    // Adds to the anchors every shown node one of whose prerequisites is
    // anchored; `changed` when it added one.
    void rescanAnchorNodes(bool& changed);

    const Milestone::Achievement* achievement;
    std::string milestoneTitle;
    std::string tag;
    AchievementGraphView::Settings* settings;
    bool isJoin;
    glm::ivec2 dragStart{0, 0};
    // Every node the running drag moves, with its place at the drag's start.
    std::unordered_map<std::string, glm::ivec2> anchors;
};
