// The progression tree tab: the achievement graph with a progress node per
// achievement and a small square per join node, green once the player has
// passed it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "entities/Player.h"
#include "gui/Color.h"
#include "gui/Panel.h"
#include "gui/widgets/ProgressionTreeNode.h"
#include "ingame/AchievementGraphView.h"
#include "ingame/ProgressionTreeTab.h"
#include "support/EmptyWorld.h"
#include "support/ScopedMilestones.h"
#include "support/WorldgenFixtures.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"

namespace progression_tree_tab_test {

using testutil::widgetsOf;

class ProgressionTreeTabTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        player = std::make_shared<Player>(world, "main:player", 1);
    }
    // The colour of each join node's square, by its tag, drawn in a new tab.
    std::map<std::string, glm::vec4> joinColours() {
        ProgressionTreeTab tab(player);
        std::vector<AchievementGraphView*> views = widgetsOf<AchievementGraphView>(tab);
        EXPECT_EQ(views.size(), 1u);
        std::map<std::string, glm::vec4> colours;
        if (views.size() != 1) return colours;
        std::vector<Widget*> nodes;
        views[0]->forEachChild([&](Widget& node) { nodes.push_back(&node); });
        const std::vector<std::string>& tags = views[0]->getTags();
        EXPECT_EQ(nodes.size(), tags.size());
        for (size_t i = 0; i < nodes.size() && i < tags.size(); ++i) {
            if (!tags[i].starts_with('$')) continue;
            EXPECT_EQ(nodes[i]->getMinSize(), glm::ivec2(4, 4)) << tags[i];
            nodes[i]->onResize({4, 4});
            beginFrame(4, 4);
            nodes[i]->draw(painter);
            if (recorder.solids().size() == 1) colours[tags[i]] = recorder.solids()[0].color;
        }
        return colours;
    }

    // The game's blocks and progression, for this test only.
    testutil::ScopedBlockNames blocks{{}};
    testutil::ScopedMilestones milestones{testutil::ScopedMilestones::Content::Game};
    testutil::EmptyWorld world;
    std::shared_ptr<Player> player;
};

TEST_F(ProgressionTreeTabTest, EveryAchievementHasAProgressNodeAndEveryJoinASquare) {
    ProgressionTreeTab tab(player);
    EXPECT_EQ(widgetsOf<ProgressionTreeNode>(tab).size(), 140u);
    const std::map<std::string, glm::vec4> fresh = joinColours();
    ASSERT_EQ(fresh.size(), 5u);
    for (const auto& [tag, colour] : fresh) EXPECT_EQ(colour, Color::disabled) << tag;

    // Both of its prerequisites done: the join is passed.
    player->achieve("main:BronzeAge", 0);
    player->achieve("main:BronzeAge", 1);
    const std::map<std::string, glm::vec4> passed = joinColours();
    ASSERT_EQ(passed.size(), 5u);
    for (const auto& [tag, colour] : passed)
        EXPECT_EQ(colour, tag == "$JOIN/1" ? Color::positiveStat : Color::disabled) << tag;
}

} // namespace progression_tree_tab_test
