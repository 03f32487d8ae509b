// The achievements tab and an achievement's page: the state an achievement
// shows for the player's progress, the choices that outlive the tab, and
// milestone ids and indices the content does not declare (as a peer's
// player record may hold them), which the views pass over.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "entities/Player.h"
#include "gui/Color.h"
#include "gui/RuntimeStateCache.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/SearchBar.h"
#include "ingame/AchievementDetailsView.h"
#include "ingame/AchievementsTab.h"
#include "support/ContentTables.h"
#include "support/EmptyWorld.h"
#include "support/ScopedMilestones.h"
#include "support/WorldgenFixtures.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"

namespace {

class AchievementsTabTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        state = RuntimeStateCache::get<AchievementsTab::State>(AchievementsTab::StateKey);
        *state = {};
    }
    void TearDown() override {
        *state = {};
        GuiTest::TearDown();
    }
    std::shared_ptr<Player> newPlayer() { return std::make_shared<Player>(world, "main:player", 1); }
    // The label of the text in the tree, or null.
    static Label* labelOf(Widget& root, const std::string& text) {
        for (Label* label : testutil::widgetsOf<Label>(root))
            if (label->getText() == text) return label;
        return nullptr;
    }

    testutil::ScopedBlockNames blocks{{}};
    // The descriptions name items and blocks.
    testutil::ScopedContentTables content;
    testutil::ScopedMilestones milestones{testutil::ScopedMilestones::Content::Game};
    testutil::EmptyWorld world;
    std::shared_ptr<AchievementsTab::State> state;
};

TEST_F(AchievementsTabTest, ThePageShowsTheAchievementsStateForThePlayer) {
    const struct {
        std::vector<int> completed; // Stone Age indices
        int shown;
        const char* state;
        glm::vec4 color;
    } cases[] = {
        {{}, 0, "IN PROGRESS", Color::faded},
        {{0}, 2, "NOT READY", Color::negativeStat},
        {{0, 1}, 2, "IN PROGRESS", Color::faded},
        {{1}, 1, "COMPLETED", Color::positiveStat},
        // Completed counts whatever the prerequisites.
        {{3}, 3, "COMPLETED", Color::positiveStat},
    };
    for (const auto& c : cases) {
        auto player = newPlayer();
        for (int index : c.completed) player->achieve("main:StoneAge", index);
        AchievementDetailsView page(player, "main:StoneAge", c.shown);
        std::vector<std::string> states;
        for (const char* text : {"COMPLETED", "IN PROGRESS", "NOT READY"})
            if (labelOf(page, text)) states.push_back(text);
        ASSERT_EQ(states, std::vector<std::string>{c.state}) << c.shown;
        EXPECT_EQ(labelOf(page, c.state)->getColor(), c.color) << c.shown;
    }
}

TEST_F(AchievementsTabTest, TheSelectionAndTheFilterOutliveTheTab) {
    auto player = newPlayer();
    {
        AchievementsTab tab(player);
        EXPECT_TRUE(testutil::hasLabel(tab, "Collect a pebble"));
        EXPECT_TRUE(state->filter.showCompleted);
        EXPECT_EQ(testutil::widgetsOf<SearchBar>(tab).size(), 1u);
        state->filter.query = "PEBBLE";
        state->selectedMilestone = "main:StoneAge";
        state->selectedAchievement = 0;
    }
    AchievementsTab reopened(player);
    EXPECT_TRUE(testutil::hasLabel(reopened, "IN PROGRESS"));
    EXPECT_TRUE(testutil::hasLabel(reopened, "Collect a pebble"));
    EXPECT_TRUE(testutil::hasLabel(reopened, ">>"));
    state->selectedMilestone.reset();
    state->selectedAchievement.reset();
    // Back on the list, still filtered.
    EXPECT_TRUE(testutil::hasLabel(reopened, "Collect a pebble"));
    EXPECT_FALSE(testutil::hasLabel(reopened, "Collect a stick"));
    EXPECT_FALSE(testutil::hasLabel(reopened, "IN PROGRESS"));
}

TEST_F(AchievementsTabTest, IdsTheContentDoesNotDeclareArePassedOver) {
    auto fresh = newPlayer();
    auto player = newPlayer();
    // What a peer's record may carry: a milestone nobody declared and an index
    // the milestone lacks.
    player->achieve("evil:Nothing", 3);
    player->achieve("main:StoneAge", 40);
    EXPECT_EQ(testutil::labelTexts(*std::make_unique<AchievementsTab>(player)),
              testutil::labelTexts(*std::make_unique<AchievementsTab>(fresh)));

    const struct {
        const char* milestone;
        int index;
    } cases[] = {{"evil:Nothing", 3}, {"main:StoneAge", 40}, {"main:StoneAge", -1}};
    for (const auto& c : cases) {
        state->selectedMilestone = c.milestone;
        state->selectedAchievement = c.index;
        AchievementsTab tab(player);
        std::vector<std::string> texts = testutil::labelTexts(tab);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Invalid state!"), 2) << c.milestone << "/" << c.index;
        AchievementDetailsView page(player, c.milestone, c.index);
        EXPECT_EQ(testutil::labelTexts(page), std::vector<std::string>{"Invalid state!"});
        drawRoot(tab, {200, 150});
    }
}

} // namespace
