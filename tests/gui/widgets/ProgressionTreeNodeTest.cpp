// A node of the progression tree: its border and tool tip follow the
// player's state every frame, and a left click opens the achievement's
// details in a popup.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "entities/Player.h"
#include "gui/Color.h"
#include "gui/widgets/ProgressionTreeNode.h"
#include "ingame/AchievementDetailsView.h"
#include "platform/Sdl.h"
#include "progression/StoneAgeMilestone.h"
#include "render/Font.h"
#include "render/Material.h"
#include "support/EmptyWorld.h"
#include "support/ScopedMilestones.h"
#include "support/WorldgenFixtures.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"

namespace progression_tree_node_test {

class ProgressionTreeNodeTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        Material::chisel.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
        player = std::make_shared<Player>(world, "main:player", 1);
    }

    // The node drawn at its size, the pointer inside or not; the tool tip's
    // lines (empty without one).
    std::vector<testutil::GuiRecorder::Text> draw(ProgressionTreeNode& node, bool hovered) {
        node.onMouseMoved(hovered ? glm::ivec2(4, 4) : glm::ivec2(-1, -1));
        drawRoot(node, node.getMinSize());
        drawn = recorder.rects;
        recorder.clear();
        painter.drawToolTip(0, 0);
        return recorder.texts(Font::generic);
    }

    // The clock forward to the next tick at which the pulse, sin(ticks / 200),
    // is at the phase (radians).
    static void clockToPhase(double phase) {
        const double period = 400.0 * M_PI;
        const double ticks = static_cast<double>(sdl::getTicks());
        double target = period * std::ceil(ticks / period) + 200.0 * phase;
        if (target < ticks) target += period;
        advanceClock(static_cast<uint64_t>(std::llround(target - ticks)));
    }
    static void expectColour(glm::vec4 actual, glm::vec4 expected) {
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(actual[k], expected[k], 1e-3f) << k;
    }

    // The game's blocks and progression, for this test only.
    testutil::ScopedBlockNames blocks{{}};
    testutil::ScopedMilestones milestones{testutil::ScopedMilestones::Content::Game};
    testutil::EmptyWorld world;
    std::shared_ptr<Player> player;
    std::vector<testutil::GuiRecorder::Rect> drawn;
};

// "Construct the chisel" needs the pebble (0) and the stick (1).
TEST_F(ProgressionTreeNodeTest, BorderIconAndToolTipTellTheState) {
    const struct {
        const char* name;
        std::vector<int> done;
        glm::vec4 border;
        bool inner; // the background inside the border
        const char* state;
        glm::vec4 stateColor;
    } cases[] = {
        {"prerequisites missing", {0}, Color::disabled, false, "NOT READY", Color::negativeStat},
        {"reachable", {0, 1}, Color::progressNodeActive, true, "IN PROGRESS", Color::faded},
        {"completed", {0, 1, 2}, Color::positiveStat, true, "COMPLETED", Color::positiveStat},
        {"completed out of order", {2}, Color::positiveStat, true, "COMPLETED", Color::positiveStat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player = std::make_shared<Player>(world, "main:player", 1);
        clockToPhase(0.0);
        for (int index : c.done) player->achieve(StoneAgeMilestone::ID, index);
        ProgressionTreeNode node(player, StoneAgeMilestone::ID, 2);
        ASSERT_EQ(node.getMinSize(), glm::ivec2(10, 10));
        const auto tip = draw(node, true);
        ASSERT_EQ(drawn.size(), c.inner ? 3u : 2u);
        EXPECT_EQ(drawn[0].position, glm::ivec2(0, 0));
        EXPECT_EQ(drawn[0].size, glm::ivec2(10, 10));
        // At phase 0 the pulse adds nothing.
        expectColour(drawn[0].color, c.border);
        if (c.inner) {
            EXPECT_EQ(drawn[1].position, glm::ivec2(1, 1));
            EXPECT_EQ(drawn[1].size, glm::ivec2(8, 8));
            EXPECT_EQ(drawn[1].color, Color::widgetBackground);
        }
        EXPECT_EQ(drawn.back().material, &Material::chisel);
        EXPECT_EQ(drawn.back().position, glm::ivec2(1, 1));
        EXPECT_EQ(drawn.back().color, glm::vec4(1.0f));
        ASSERT_EQ(tip.size(), 3u);
        EXPECT_EQ(tip[0].text, "Construct the chisel");
        EXPECT_EQ(tip[0].color, Color::focused);
        EXPECT_EQ(tip[1].text, "Stone Age");
        EXPECT_EQ(tip[1].color, Color::faded);
        EXPECT_EQ(tip[2].text, c.state);
        EXPECT_EQ(tip[2].color, c.stateColor);
        EXPECT_EQ(Widget::currentCursor, &Material::cursor);
        EXPECT_TRUE(draw(node, false).empty());
    }
}

TEST_F(ProgressionTreeNodeTest, AReachableBorderPulsesAndTurnsGreenInTheFrameAfterCompletion) {
    player->achieve(StoneAgeMilestone::ID, 0);
    player->achieve(StoneAgeMilestone::ID, 1);
    ProgressionTreeNode node(player, StoneAgeMilestone::ID, 2);
    // A quarter and three quarters of the period: the colour at its brightest and darkest.
    for (double phase : {M_PI / 2, 3 * M_PI / 2}) {
        clockToPhase(phase);
        draw(node, false);
        const float pulse = phase < M_PI ? 0.3f : -0.3f;
        expectColour(drawn[0].color, Color::progressNodeActive + glm::vec4(pulse, pulse, pulse, 0.0f));
    }
    player->achieve(StoneAgeMilestone::ID, 2);
    draw(node, false);
    EXPECT_EQ(drawn[0].color, Color::positiveStat);
}

TEST_F(ProgressionTreeNodeTest, ALeftClickOpensTheDetailsARightClickNothing) {
    ProgressionTreeNode node(player, StoneAgeMilestone::ID, 1);
    draw(node, true);
    node.onMouseDown(3);
    node.onMouseUp(3);
    EXPECT_FALSE(Widget::anyPopupsOpen());
    // Released outside the node: nothing either.
    node.onMouseDown(1);
    node.onMouseMoved({20, 4});
    node.onMouseUp(1);
    EXPECT_FALSE(Widget::anyPopupsOpen());
    clickAt(node, {4, 4});
    ASSERT_EQ(Widget::popupLayers.size(), 1u);
    EXPECT_EQ(Widget::popupLayers.front().host, &node);
    EXPECT_EQ(testutil::widgetsOf<AchievementDetailsView>(*Widget::popupLayers.front().popup).size(), 1u);
    EXPECT_TRUE(testutil::hasLabel(*Widget::popupLayers.front().popup, "IN PROGRESS"));
}

} // namespace progression_tree_node_test
