// The achievement list: the milestones the player has reached, each with its
// completion and a row per reachable achievement that the filter lets
// through; a click on a row names the achievement.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "entities/Player.h"
#include "gui/Color.h"
#include "gui/MenuButton.h"
#include "gui/widgets/IconLabel.h"
#include "gui/widgets/Label.h"
#include "ingame/AchievementFilter.h"
#include "ingame/MilestoneListView.h"
#include "ingame/MilestoneView.h"
#include "progression/MilestoneRegistry.h"
#include "progression/NavigationMilestone.h"
#include "progression/StoneAgeMilestone.h"
#include "render/Material.h"
#include "support/EmptyWorld.h"
#include "support/ScopedMilestones.h"
#include "support/WorldgenFixtures.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"

namespace milestone_view_test {

using testutil::labelTexts;
using testutil::widgetsOf;

class MilestoneViewTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        for (Material* icon :
             {&Material::accept, &Material::pebble, &Material::stick, &Material::chisel, &Material::stoneAgeIcon})
            icon->setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    }

    std::shared_ptr<Player> newPlayer() { return std::make_shared<Player>(world, "main:player", ++lastId); }

    // The achievement rows of a view: each title, followed by " done" when
    // the row shows the check mark.
    static std::vector<std::string> rowsOf(Widget& view) {
        std::vector<std::string> rows;
        for (MenuButton* row : widgetsOf<MenuButton>(view)) {
            std::string text;
            for (Label* label : widgetsOf<Label>(*row)) text += label->getText();
            for (IconLabel* icon : widgetsOf<IconLabel>(*row))
                if (&icon->getIcon() == &Material::accept) text += " done";
            rows.push_back(text);
        }
        return rows;
    }
    // The header's percentage label.
    static std::optional<std::pair<std::string, glm::vec4>> percentOf(Widget& view) {
        for (Label* label : widgetsOf<Label>(view))
            if (label->getText().ends_with('%')) return std::make_pair(label->getText(), label->getColor());
        return std::nullopt;
    }
    // The titles of the milestones a list shows, in order.
    static std::vector<std::string> milestonesOf(Widget& list) {
        std::vector<std::string> titles;
        for (MilestoneView* view : widgetsOf<MilestoneView>(list)) titles.push_back(labelTexts(*view).front());
        return titles;
    }

    // The game's blocks and progression, for this test only.
    testutil::ScopedBlockNames blocks{{}};
    testutil::ScopedMilestones milestones{testutil::ScopedMilestones::Content::Game};
    testutil::EmptyWorld world;
    uint64_t lastId = 0;
};

TEST_F(MilestoneViewTest, RowsAndCompletionFollowProgressAndFilter) {
    const Milestone& stoneAge = milestoneRegistry.getMilestone(StoneAgeMilestone::ID);
    const std::string pebble = "Collect a pebble", stick = "Collect a stick", chisel = "Construct the chisel",
                      stone = "Collect stone";
    const struct {
        const char* name;
        std::vector<int> done;
        AchievementFilter filter;
        std::vector<std::string> rows;
        const char* percent;
        bool milestoneDone;
    } cases[] = {
        {"fresh", {}, {}, {pebble, stick}, "0%", false},
        {"one done", {0}, {}, {pebble + " done", stick}, "25%", false},
        {"three done", {0, 1, 2}, {}, {pebble + " done", stick + " done", chisel + " done", stone}, "75%", false},
        {"all done", {0, 1, 2, 3}, {}, {pebble + " done", stick + " done", chisel + " done", stone + " done"}, "100%",
         true},
        {"completed hidden", {0, 1}, {"", false}, {chisel}, "50%", false},
        {"all hidden, header kept", {0, 1, 2, 3}, {"", false}, {}, "100%", true},
        // Found in the description, in another letter case.
        {"search", {}, {"LEAVES", true}, {stick}, "0%", false},
        {"search and hidden", {1}, {"LEAVES", false}, {}, "25%", false},
        // Completed while its prerequisite is not: listed and counted all the same.
        {"done out of order", {3}, {}, {pebble, stick, stone + " done"}, "25%", false},
        {"done out of order, completed hidden", {3}, {"", false}, {pebble, stick}, "25%", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = newPlayer();
        for (int index : c.done) player->achieve(StoneAgeMilestone::ID, index);
        MilestoneView view(*player, stoneAge, [](const std::string&, int32_t) {}, c.filter);
        EXPECT_EQ(rowsOf(view), c.rows);
        auto percent = percentOf(view);
        ASSERT_TRUE(percent);
        EXPECT_EQ(percent->first, c.percent);
        EXPECT_EQ(percent->second, c.milestoneDone ? Color::success : Color::faded);
        EXPECT_EQ(labelTexts(view).front(), "Stone Age");
        // The milestone's icon on the done or the to-do colour.
        drawRoot(view, {240, 120});
        bool done = false, todo = false;
        for (const auto& rect : recorder.solids()) {
            done = done || rect.color == Color::progressDone;
            todo = todo || rect.color == Color::progressTodo;
        }
        EXPECT_EQ(done, c.milestoneDone);
        EXPECT_EQ(todo, !c.milestoneDone);
    }
}

TEST_F(MilestoneViewTest, TheListShowsTheReachedMilestonesByTitle) {
    auto player = newPlayer();
    AchievementFilter filter;
    const auto titles = [&] {
        MilestoneListView list(*player, [](const std::string&, int32_t) {}, filter);
        return milestonesOf(list);
    };
    // A milestone shows once one of its achievements is reachable; the join
    // nodes never do, though they hold reachable nodes.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Agriculture", "Brick by Brick", "Drip", "Stone Age"}));
    for (int index : {0, 1, 2}) player->achieve(StoneAgeMilestone::ID, index);
    EXPECT_EQ(titles().size(), 4u);
    player->achieve(StoneAgeMilestone::ID, 3);
    EXPECT_EQ(titles(), (std::vector<std::string>{"Agriculture", "Brick by Brick", "Carpentry", "Drip", "Stone Age"}));
    // A filter that lets no row through keeps every header.
    filter.query = "no achievement says this";
    EXPECT_EQ(titles().size(), 5u);
}

// The paper map made before the compass and the carved map: its milestone
// and its row are listed, with the check mark, though nothing else of the
// milestone is reachable.
TEST_F(MilestoneViewTest, AnAchievementReachedBeforeItsPrerequisitesIsListed) {
    auto player = newPlayer();
    AchievementFilter filter;
    auto titles = [&] {
        MilestoneListView list(*player, [](const std::string&, int32_t) {}, filter);
        return milestonesOf(list);
    };
    auto has = [](const std::vector<std::string>& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    ASSERT_FALSE(has(titles(), "Navigation"));
    player->achieve(NavigationMilestone::ID, 2);
    ASSERT_FALSE(player->isAchievementReachable(NavigationMilestone::ID, 2));
    EXPECT_TRUE(has(titles(), "Navigation"));
    MilestoneView view(*player, milestoneRegistry.getMilestone(NavigationMilestone::ID),
                       [](const std::string&, int32_t) {}, filter);
    EXPECT_EQ(rowsOf(view), std::vector<std::string>{"Make a paper map done"});
    EXPECT_EQ(percentOf(view)->first, "33%");
}

TEST_F(MilestoneViewTest, AClickOnARowNamesTheAchievement) {
    auto player = newPlayer();
    player->achieve(StoneAgeMilestone::ID, 0);
    AchievementFilter filter;
    std::vector<std::pair<std::string, int32_t>> chosen;
    MilestoneListView list(*player, [&](const std::string& id, int32_t index) { chosen.emplace_back(id, index); },
                           filter);
    drawRoot(list, {240, 600});
    for (MenuButton* row : widgetsOf<MenuButton>(list))
        if (labelTexts(*row) == std::vector<std::string>{"Collect a stick"}) {
            clickAt(list, testutil::middleOf(*row));
            break;
        }
    EXPECT_EQ(chosen, (std::vector<std::pair<std::string, int32_t>>{{StoneAgeMilestone::ID, 1}}));
}

// A host's record may name milestones and achievements this client does not
// have; the views show what the content declares and nothing else.
TEST_F(MilestoneViewTest, ProgressTheContentDoesNotDeclareIsIgnored) {
    auto host = newPlayer();
    host->achieve(StoneAgeMilestone::ID, 0);
    host->achieve("evil:Nothing", 3);
    host->achieve(StoneAgeMilestone::ID, 40);
    std::vector<uint8_t> record;
    host->serializeState(record);
    auto client = newPlayer();
    ASSERT_EQ(client->deserializeState(record.data(), record.size()), record.size());
    ASSERT_EQ(client->getMilestoneProgress().count("evil:Nothing"), 1u);

    auto plain = newPlayer();
    plain->achieve(StoneAgeMilestone::ID, 0);
    for (bool showCompleted : {true, false}) {
        AchievementFilter filter{"", showCompleted};
        MilestoneListView shown(*client, [](const std::string&, int32_t) {}, filter);
        MilestoneListView expected(*plain, [](const std::string&, int32_t) {}, filter);
        EXPECT_EQ(labelTexts(shown), labelTexts(expected));
        EXPECT_EQ(rowsOf(shown), rowsOf(expected));
    }
}

} // namespace milestone_view_test
