// The achievement graph view and its editor nodes over a small graph of its
// own: the camera's first place and panning, the dotted edges and the depth
// limit, and dragging a node alone or with the nodes that depend on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/Color.h"
#include "gui/RuntimeStateCache.h"
#include "ingame/AchievementEditorNode.h"
#include "ingame/AchievementGraphView.h"
#include "progression/AchievementGraph.h"
#include "progression/MilestoneRegistry.h"
#include "support/ScopedMilestones.h"
#include "support/client/GuiTest.h"

namespace {

// Root 0, then 1 on 0 and 2 on 1; root 3 apart.
class ChainMilestone : public Milestone {
public:
    static inline const std::string ID = "test:Chain";
    ChainMilestone() : Milestone(Icon::material("white"), Icon::material("white"), "Chain") {
        addAchievement(0, Icon::material("white"), Icon::material("white"), "Zero", "");
        // The last argument lists the prerequisites as pairs of milestone id and index.
        // Achievements 0 and 3 leave it out, which makes them roots.
        addAchievement(1, Icon::material("white"), Icon::material("white"), "One", "", {{ID, 0}});
        addAchievement(2, Icon::material("white"), Icon::material("white"), "Two", "", {{ID, 1}});
        addAchievement(3, Icon::material("white"), Icon::material("white"), "Three", "");
    }
};

// Builds the graph from the chain milestone with fixed node positions and a cleared camera, so
// each test can work out screen places by hand: a node appears at its graph position minus the
// camera's. The settings are shared by the test, the view and its nodes.
class AchievementGraphViewTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // Registered before the graph is set up, so that its achievements have nodes to place.
        milestoneRegistry.registerMilestone<ChainMilestone>();
        AchievementGraph::init();
        place({{"test:Chain/0", {0, -20}}, {"test:Chain/1", {0, -40}}, {"test:Chain/2", {20, -60}},
               {"test:Chain/3", {100, -20}}});
        *RuntimeStateCache::get<AchievementGraphView::CameraState>(AchievementGraphView::CameraStateKey) = {};
    }
    // The flag is cleared last, so a later isGraphDirty() tells only of what the test did after
    // placing the nodes, not of the placing itself.
    static void place(const std::vector<std::pair<std::string, glm::ivec2>>& positions) {
        for (const auto& [tag, position] : positions) AchievementGraph::setNodePos(tag, position);
        AchievementGraph::graphDirty = false;
    }
    // The view comes from new and the callers put it into a unique_ptr. The factory hands each
    // node the settings by reference, as the view passes them on.
    static AchievementGraphView* editorView(AchievementGraphView::Settings& settings) {
        return new AchievementGraphView(settings, [](const std::string& id, int32_t index,
                                                     AchievementGraphView::Settings& shared) -> Widget* {
            return new AchievementEditorNode(id, index, shared);
        });
    }
    // The coloured 1 x 1 rectangles drawn: the edges' dots (the nodes' icons
    // are white here).
    int dots() {
        int count = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& rect : recorder.solids())
            count += rect.size == glm::ivec2(1, 1) && rect.color != glm::vec4(1, 1, 1, 1);
        return count;
    }

    testutil::ScopedMilestones milestones;
    // The views refer to this object, so it has to outlive them. As a member of the fixture it
    // does, since the views are local to the test bodies.
    AchievementGraphView::Settings settings;
};

TEST_F(AchievementGraphViewTest, TheOriginIsFirstShownCentredAndTheCameraOutlivesTheView) {
    std::unique_ptr<AchievementGraphView> view(editorView(settings));
    EXPECT_EQ(settings.maxDepth, 3);
    drawRoot(*view, {200, 100});
    // In a 200 x 100 area this puts the graph's origin at (100, 90): the middle across, 10 above
    // the lower edge. The start node is 4 x 4 around that point, hence (98, 88) below.
    EXPECT_EQ(view->getCamera().position, glm::ivec2(-100, -90));
    bool startNode = false;
    for (const auto& rect : recorder.solids())
        startNode |= rect.position == glm::ivec2(98, 88) && rect.size == glm::ivec2(4, 4) &&
                     rect.color == Color::progressStartNode;
    EXPECT_TRUE(startNode);

    // The background dragged 30 to the right moves the graph with it.
    view->onMouseMoved({50, 50});
    // The press at (50, 50) is graph position (-50, -40), clear of every 10 x 10 node, so it takes
    // hold of the background.
    view->onMouseDown(1);
    view->onMouseMoved({80, 50});
    view->onMouseUp(1);
    // The camera moves against the pointer: 30 to the right takes x from -100 to -130.
    EXPECT_EQ(view->getCamera().position, glm::ivec2(-130, -90));
    // Panning changes the camera only, not the node positions, so there is nothing to mark as
    // changed.
    EXPECT_FALSE(AchievementGraph::isGraphDirty());
    // The first view is gone before the second is made, so the position can only come from the
    // cached camera state.
    view.reset();
    std::unique_ptr<AchievementGraphView> again(editorView(settings));
    // Another size on purpose: a camera placed afresh would be at x = -150 here, so -130 shows
    // that it was restored.
    drawRoot(*again, {300, 300});
    EXPECT_EQ(again->getCamera().position, glm::ivec2(-130, -90));
}

TEST_F(AchievementGraphViewTest, EdgesAreDottedEveryTwoPixelsUpToTheDepthLimit) {
    // Origin to 0 (20 px), 0 to 1 (20), 1 to 2 (28.3), origin to 3 (102):
    // n + 1 dots for n = half the length, rounded down.
    place({{"test:Chain/0", {0, -20}}, {"test:Chain/1", {0, -40}}, {"test:Chain/2", {20, -60}},
           {"test:Chain/3", {100, -20}}});
    std::unique_ptr<AchievementGraphView> view(editorView(settings));
    // The sums list the edges that remain. The edge from 1 to 2 is 28.3 long, half is 14, so 15
    // dots; the one from the origin to 3 gives 50 + 1. The limit counts edges from the origin: 2
    // drops the edge to node 2, 1 keeps only the edges to the two roots, and 0 leaves none.
    const struct {
        int maxDepth;
        int dots;
    } cases[] = {{3, 11 + 11 + 15 + 51}, {2, 11 + 11 + 51}, {1, 11 + 51}, {0, 0}};
    for (const auto& c : cases) {
        settings.maxDepth = c.maxDepth;
        drawRoot(*view, {400, 300});
        EXPECT_EQ(dots(), c.dots) << c.maxDepth;
        // Every node is still drawn: its 10 x 10 square.
        int nodes = 0;
        for (const auto& rect : recorder.solids()) nodes += rect.size == glm::ivec2(10, 10);
        EXPECT_EQ(nodes, 4) << c.maxDepth;
    }
    // A prerequisite in the dependent's place draws no edge (1 to 2 is 44.7 now).
    place({{"test:Chain/1", {0, -20}}});
    // The last case left the depth at 0. Nodes 0 and 1 now share a place, where the n + 1 rule
    // alone would still give one dot; the expected sum has none for that edge. The edge from 1 to
    // 2 gives 22 + 1.
    settings.maxDepth = 3;
    drawRoot(*view, {400, 300});
    EXPECT_EQ(dots(), 11 + 23 + 51);
}

TEST_F(AchievementGraphViewTest, ALeftDragMovesTheNodeARightDragItsShownDependentsToo) {
    // With depth 2 node 2 stays behind, because the edge that ties it to node 1 lies beyond the
    // limit.
    const struct {
        uint8_t button;
        int maxDepth;
        std::vector<std::string> moved;
    } cases[] = {
        {1, 3, {"test:Chain/0"}},
        {3, 3, {"test:Chain/0", "test:Chain/1", "test:Chain/2"}},
        {3, 2, {"test:Chain/0", "test:Chain/1"}},
    };
    const std::vector<std::pair<std::string, glm::ivec2>> start = {{"test:Chain/0", {0, -20}},
                                                                    {"test:Chain/1", {0, -40}},
                                                                    {"test:Chain/2", {20, -60}},
                                                                    {"test:Chain/3", {100, -20}}};
    for (const auto& c : cases) {
        // Each case starts from the same places and a cleared flag, whatever the drag before it
        // moved.
        place(start);
        std::unique_ptr<AchievementGraphView> view(editorView(settings));
        settings.maxDepth = c.maxDepth;
        // The draw gives the camera its first place, on which the pointer positions below are
        // based.
        drawRoot(*view, {200, 100});
        // Node 0 is centred at (0, -20) - (-100, -90) = (100, 70).
        view->onMouseMoved({101, 71});
        view->onMouseDown(c.button);
        // Two steps of (10, -5) must add up to (20, -10). The press was one pixel off the node's
        // centre in both directions, so a node that jumped to the pointer would end at (21, -9)
        // from its start instead.
        view->onMouseMoved({111, 66});
        view->onMouseMoved({121, 61});
        view->onMouseUp(c.button);
        // This move follows the release, so it must not shift a node any further.
        view->onMouseMoved({150, 20});
        EXPECT_TRUE(AchievementGraph::isGraphDirty());
        for (const auto& [tag, position] : start) {
            const bool moved = std::find(c.moved.begin(), c.moved.end(), tag) != c.moved.end();
            EXPECT_EQ(AchievementGraph::getNodePos(tag), moved ? position + glm::ivec2(20, -10) : position)
                << tag << " button " << int(c.button) << " depth " << c.maxDepth;
        }
        // The background was not panned.
        EXPECT_EQ(view->getCamera().position, glm::ivec2(-100, -90));
    }
}

} // namespace
