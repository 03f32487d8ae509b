#pragma once
// The whole achievement graph: one node widget per achievement of every
// milestone (join nodes included), centred on its graph position, a dotted
// animated edge from each prerequisite to its dependent, and the start node
// at the graph origin from which the achievements without prerequisites
// hang. Dragging the background pans the graph. What a node looks like is
// the host's: it passes the factory that makes the node widgets.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "gui/Layout.h"
#include "progression/Milestone.h"

class AchievementGraphView : public Layout {
public:
    // Owned by the host and shared with every node; outlives them.
    struct Settings {
        // Deepest node whose edges are drawn and that a subtree drag takes.
        int32_t maxDepth = 0;
    };
    // Shared by every view for the rest of the process.
    struct CameraState {
        // The graph point shown at the view's top-left corner.
        glm::ivec2 position{0, 0};
        bool initialized = false;
    };
    static inline const std::string CameraStateKey = "/achievement-graph/camera";
    // Makes the widget of the node (milestone id, achievement index).
    using NodeFactory = std::function<Widget*(const std::string& milestoneId, int32_t index, Settings& settings)>;

    // Sets maxDepth to the graph's greatest depth.
    AchievementGraphView(Settings& settings, const NodeFactory& makeNode);
    ~AchievementGraphView() override;

    // Edges, the start node, then the nodes.
    void draw(GuiPainter& ctx) override;
    glm::ivec2 getMinSize() override { return {16, 16}; }
    // Pans while the view owns the drag.
    void onMouseMoved(glm::ivec2 pos) override;
    void onMouseDown(uint8_t button) override;
    // Places the camera the first time, then every node at its minimum size
    // centred on its graph position.
    void layout() override;

    // One node tag per child, in child order.
    const std::vector<std::string>& getTags() const { return tags; }
    const CameraState& getCamera() const { return *camera; }

private:
    void drawEdge(GuiPainter& ctx, glm::ivec2 from, glm::ivec2 to, glm::vec4 color, glm::vec4 highlightColor);

    std::vector<std::string> tags;
    std::vector<const Milestone::Achievement*> achievements;
    std::shared_ptr<CameraState> camera;
    Settings* settings;
    uint64_t animationTick = 0;
    glm::ivec2 dragStartMouse{0, 0};
    glm::ivec2 dragStartCamera{0, 0};
};
