/*
 * Compares the registered milestones with tables of expected values and exercises lookup, depth,
 * sorting, search and redundancy detection on them. A global test environment fills the block
 * catalogue and then the milestone registry before the first test runs. From then on the tests
 * share both as process-wide state and only read them, mostly through the milestone() helper. The
 * last test needs a milestone of its own, so it registers that one in a child process that exits
 * with the verdict as its exit code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "progression/AgricultureMilestone.h"
#include "progression/CarpentryMilestone.h"
#include "progression/DripMilestone.h"
#include "progression/JoinMilestone.h"
#include "progression/MilestoneRegistry.h"
#include "support/CrashCheck.h"
#include "support/LogCapture.h"

namespace {

// The block catalogue and the milestones of the game, filed once for the
// whole program as at start-up (the milestone registry is never emptied).
class ProgressionContent : public testing::Environment {
public:
    // Each registry is probed for one known id before it is filled, so content that other code in
    // the same program has already registered is not registered twice. Blocks come first because a
    // milestone icon can refer to a block.
    void SetUp() override {
        if (!blockRegistry.isValidBlock("main:air")) blockRegistry.registerAllBlocks();
        if (!milestoneRegistry.findMilestone("main:Agriculture")) milestoneRegistry.registerAllMilestones();
    }
    // Runs after the last test of the program, so no single test may rely on an empty block
    // catalogue.
    void TearDown() override { blockRegistry.shutdown(); }
};
// The initialiser runs before main(), which puts the environment in place before the tests start.
// GoogleTest takes ownership of the object, so it must not be deleted here; the variable exists
// only to make the call happen.
const testing::Environment* const progressionContent = testing::AddGlobalTestEnvironment(new ProgressionContent);

// For ids that are known to be registered. Where an id may be absent the tests use
// findMilestone(), which answers with nullptr.
const Milestone& milestone(const std::string& id) { return milestoneRegistry.getMilestone(id); }

// The display order is data of its own, not the sorted indices: Carpentry starts 0, 1, 12, 2 and
// ends with 11 although its highest index is 13.
TEST(MilestoneContentTest, EveryMilestoneHoldsItsAchievementsInDisplayOrder) {
    const struct {
        const char* id;
        const char* title;
        // The highest index, not the count: 13 stands for the 14 achievements 0 to 13.
        int highest;
        std::vector<int> firstShown; // the start of the display order
        int lastShown;
    } cases[] = {
        {"main:Agriculture", "Agriculture", 13, {0, 1, 2}, 13},
        {"main:StoneAge", "Stone Age", 3, {0, 1, 2, 3}, 3},
        {"main:Carpentry", "Carpentry", 13, {0, 1, 12, 2}, 11},
        {"main:BronzeAge", "Bronze age", 6, {0, 1}, 6},
        {"main:Navigation", "Navigation", 2, {0, 1, 2}, 2},
        {"main:MetalWorking", "Metal Working", 11, {0, 4, 1}, 11},
        {"main:BrickByBrick", "Brick by Brick", 7, {0, 4, 1, 5}, 3},
        {"main:Electronics", "Electronics", 23, {22, 0, 1}, 23},
        {"main:Hydraulics", "Hydraulics", 10, {1, 2, 3, 0}, 10},
        {"main:FossilFuels", "Fossil Fuels", 5, {1, 0}, 5},
        {"main:Drip", "Drip", 5, {0, 1}, 5},
        {"main:DiggingDeeper", "Digging Deeper", 11, {0, 1}, 11},
        {"main:IndustrialRevolution", "Industrial Revolution", 12, {0, 1}, 11},
        {"main:GoingNuclear", "Going Nuclear", 5, {0, 1}, 5},
        {"$JOIN", "", 4, {0, 1, 2, 3, 4}, 4},
    };
    // Running total over the milestones, with the join nodes left out.
    int achievements = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Milestone& m = milestone(c.id);
        EXPECT_EQ(m.id, c.id);
        EXPECT_EQ(m.title, c.title);
        // Indices 0 to the highest, each once.
        std::vector<int> sorted = m.achievementOrder;
        // Sorting a copy leaves the display order intact for the checks below. With the right size
        // and value k at position k, a gap or a duplicate cannot go unnoticed.
        std::sort(sorted.begin(), sorted.end());
        // An ASSERT, because the loop after it indexes up to the highest value and would read past
        // the end of a shorter vector.
        ASSERT_EQ(static_cast<int>(sorted.size()), c.highest + 1);
        for (int k = 0; k <= c.highest; ++k) EXPECT_EQ(sorted[k], k);
        // One bit for each declared index: with a highest index of 13, 1 << 14 is 16384, and minus
        // 1 gives 16383, which is bits 0 to 13. The 64-bit operand keeps the shift valid for
        // indices an int could not hold.
        EXPECT_EQ(m.achievementMask, (uint64_t{1} << (c.highest + 1)) - 1);
        // Compares only as many entries as firstShown has, so a row may list just the start. The
        // size check above ensures that the order is long enough for that.
        EXPECT_TRUE(std::equal(c.firstShown.begin(), c.firstShown.end(), m.achievementOrder.begin()));
        EXPECT_EQ(m.achievementOrder.back(), c.lastShown);
        // Every prerequisite exists.
        for (int index : m.achievementOrder)
            for (const Milestone::Dependency& d : m.achievements.at(index)->dependencies) {
                // A prerequisite may belong to another milestone or to the join nodes, so it is
                // looked up through the whole registry and not in m.
                const Milestone* other = milestoneRegistry.findMilestone(d.milestoneId);
                ASSERT_NE(other, nullptr) << d.tag();
                EXPECT_NE(other->findAchievement(d.index), nullptr) << d.tag();
            }
        // The conversion to std::string makes this a comparison of text; two const char pointers
        // would be compared by address.
        if (std::string(c.id) != "$JOIN") achievements += static_cast<int>(m.achievementOrder.size());
    }
    // The sum over the rows is 14 + 4 + 14 + 7 + 3 + 12 + 8 + 24 + 11 + 6 + 6 + 12 + 13 + 6 = 140.
    // The five join nodes are not in it.
    EXPECT_EQ(achievements, 140);
}

TEST(MilestoneContentTest, AchievementsCarryTheirTitlesPrerequisitesAndIcons) {
    const struct {
        const char* id;
        int index;
        const char* title;
        // Written as Dependency::tag() gives them, the milestone id, a slash and the index, and in
        // the order of declaration.
        std::vector<std::string> prerequisites;
        const char* icon;      // material name, or "block:" and a block name
        // Same notation as icon. The two may differ in kind: "Cook mushrooms" goes from a block to
        // a material.
        const char* completed;
    } cases[] = {
        {"main:Agriculture", 0, "Forage apples", {}, "apple", "apple"},
        {"main:Agriculture", 2, "Cook mushrooms", {"main:BronzeAge/1", "main:Drip/0"}, "block:main:agaricMushroom", "cookedMushroom"},
        {"main:Agriculture", 8, "Collect wheat seeds", {}, "block:main:tallGrass", "block:main:wheatSeeds"},
        {"main:Carpentry", 11, "Make paper", {"main:Carpentry/7", "main:Electronics/8"}, "paperSheet", "paperSheet"},
        {"main:BronzeAge", 2, "Mine tin", {"$JOIN/1"}, "block:main:stoneTinOre", "tinIngot"},
        {"main:Navigation", 2, "Make a paper map", {"main:Carpentry/11", "main:Navigation/1", "main:BrickByBrick/5"}, "paperMap", "paperMap"},
        {"main:MetalWorking", 2, "The iron pot", {"main:MetalWorking/0"}, "ironPotIconTodo", "ironPotIconDone"},
        {"main:MetalWorking", 5, "Make steel", {"main:Electronics/7", "main:Electronics/2", "main:Electronics/5", "main:MetalWorking/3"}, "ironIngot", "steelIngot"},
        {"main:Electronics", 22, "Make a screwdriver", {"main:MetalWorking/0"}, "screwdriver", "screwdriver"},
        {"main:Electronics", 23, "Light it up in colors", {"main:Electronics/20", "$JOIN/4"}, "block:main:electricLamp", "block:main:electricLamp"},
        {"main:Hydraulics", 10, "Dispense some fluid", {"main:Hydraulics/9", "main:Hydraulics/5"}, "block:main:fluidDispenser", "block:main:fluidDispenser"},
        {"main:IndustrialRevolution", 2, "Place an item on a conveyor belt.", {"main:IndustrialRevolution/0"}, "block:main:conveyorBelt", "block:main:conveyorBelt"},
        {"main:DiggingDeeper", 9, "Let's get digging", {"main:DiggingDeeper/8", "$JOIN/4"}, "block:main:miningRig", "block:main:miningRig"},
        {"main:GoingNuclear", 2, "Temper glass", {"main:Electronics/7"}, "block:main:glass", "block:main:temperedGlass"},
        {"main:GoingNuclear", 5, "Build the uranium refinery", {"main:GoingNuclear/4", "main:GoingNuclear/2", "main:GoingNuclear/1"}, "block:main:uraniumRefinery", "block:main:uraniumRefinery"},
        {"$JOIN", 3, "", {"main:IndustrialRevolution/0", "main:IndustrialRevolution/5", "main:Electronics/9"}, "infoIcon", "infoIcon"},
    };
    // Turns both kinds of icon into one comparable string. A null getBlock() marks a material
    // icon; the "block:" prefix keeps a block from passing for a material of the same name.
    auto iconText = [](const Milestone::Icon& icon) {
        return icon.getBlock() ? "block:" + icon.getBlock()->getName() : icon.getMaterialName();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << "/" << c.index);
        const Milestone::Achievement* a = milestone(c.id).findAchievement(c.index);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->title, c.title);
        // The comparison of the tags is sensitive to order: "Make steel" expects Electronics/7
        // before Electronics/2 and Electronics/5, so reordering the declarations fails here.
        std::vector<std::string> tags;
        for (const auto& d : a->dependencies) tags.push_back(d.tag());
        EXPECT_EQ(tags, c.prerequisites);
        EXPECT_EQ(iconText(a->icon), c.icon);
        EXPECT_EQ(iconText(a->completedIcon), c.completed);
    }
    // Join nodes have neither title nor description.
    for (int index : milestone("$JOIN").achievementOrder) EXPECT_TRUE(milestone("$JOIN").achievements.at(index)->description.empty());
}

// An achievement without prerequisites has depth 1, and a prerequisite always lies less deep than
// what needs it. Prerequisites in other milestones count too, which is how Carpentry/0 can start
// at 4.
TEST(MilestoneContentTest, DepthsFollowThePrerequisites) {
    const struct {
        const char* id;
        int index;
        int depth;
    } cases[] = {
        {"main:StoneAge", 0, 1}, {"main:StoneAge", 1, 1}, {"main:Agriculture", 0, 1}, {"main:Agriculture", 8, 1},
        {"main:StoneAge", 2, 2}, {"main:StoneAge", 3, 3},   {"main:Carpentry", 0, 4},   {"main:Agriculture", 13, 20},
        {"$JOIN", 3, 22},
    };
    for (const auto& c : cases) EXPECT_EQ(milestone(c.id).calculateAchievementDepth(c.index), c.depth) << c.id << "/" << c.index;
    // The maximum over the whole content, join nodes included. Lengthening or shortening the
    // longest chain of prerequisites changes it, even when the achievements listed above keep
    // their depths.
    int deepest = 0;
    std::vector<const Milestone*> all;
    milestoneRegistry.getSortedMilestoneList(all);
    for (const Milestone* m : all)
        for (int index : m->achievementOrder) deepest = std::max(deepest, m->calculateAchievementDepth(index));
    EXPECT_EQ(deepest, 28);
}

// The list is compared as a whole, so a milestone that is added, removed or retitled needs a
// change here. "Brick by Brick" precedes "Bronze age" because i sorts before o.
TEST(MilestoneContentTest, MilestonesSortByTitleWithTheJoinNodesFirst) {
    std::vector<const Milestone*> sorted;
    milestoneRegistry.getSortedMilestoneList(sorted);
    std::vector<std::string> titles;
    for (const Milestone* m : sorted) titles.push_back(m->title);
    EXPECT_EQ(titles, (std::vector<std::string>{"", "Agriculture", "Brick by Brick", "Bronze age", "Carpentry",
                                                "Digging Deeper", "Drip", "Electronics", "Fossil Fuels",
                                                "Going Nuclear", "Hydraulics", "Industrial Revolution",
                                                "Metal Working", "Navigation", "Stone Age"}));
    EXPECT_EQ(milestoneRegistry.findMilestone("main:Nowhere"), nullptr);
    // Carpentry's highest index is 13, so 14 is the first one it does not declare.
    EXPECT_FALSE(milestoneRegistry.isDeclared("main:Carpentry", 14));
    EXPECT_TRUE(milestoneRegistry.isDeclared("main:Carpentry", 13));
    // 77 is beyond the 64 bits of a mask. A shift count that wraps at 64 would turn it into 77 -
    // 64 = 13, which is declared, so the answer false depends on a range check before the bit
    // test.
    EXPECT_FALSE(milestoneRegistry.isDeclared("main:Carpentry", 77));
}

TEST(MilestoneContentTest, GeneratedAndFormattedDescriptions) {
    // at() throws when the index has no achievement, which fails the test instead of creating an
    // entry.
    const std::string cook = milestone("main:Agriculture").achievements.at(2)->description;
    // One @itemProc line for each kind of mushroom, in the fixed order oyster, agaric, mycena, and
    // each closed by a line feed.
    EXPECT_TRUE(cook.ends_with("@itemProc|main:stonePot|main:oysterMushroom|1|main:cookedMushroom|1\n"
                               "@itemProc|main:stonePot|main:agaricMushroom|1|main:cookedMushroom|1\n"
                               "@itemProc|main:stonePot|main:mycenaMushroom|1|main:cookedMushroom|1\n"))
        << cook;
    // The expected start runs into the first @itemProc line, so nothing may stand between the
    // instructions and the recipe lines.
    EXPECT_TRUE(cook.starts_with("*Open a {machine|main:stonePot}/{machine|main:ironPot}/{machine|main:electricFurnace}\n"
                                 "*Smelt a mushroom to cook it.\n*You can eat cooked mushrooms, but they don't feed "
                                 "you for long.\n@itemProc|"));

    const Milestone& drip = milestone("main:Drip");
    EXPECT_EQ(drip.achievements.at(0)->description,
              "*Find one of the mushrooms on the floor of a forest:\n*{block|main:oysterMushroom}\n"
              "*{block|main:agaricMushroom}\n*{block|main:mycenaMushroom}\n*Click and hold it to dig it.\n"
              "*Approach the mushroom to collect it.\n");
    // Here the product comes before the ingredient, the reverse of the @itemProc lines. The 16 in
    // each recipe line has to agree with the 16 in the opening sentence.
    EXPECT_EQ(drip.achievements.at(1)->description,
              "*Collect 16 mushrooms of the same type.\n*Open your inventory.\n"
              "*Find {item|main:mushroomLeather} in the {menu|Construction} panel.\n*Click on {action|>>} to make it.\n"
              "@manualConstruct|main:mushroomLeather|1|main:oysterMushroom|16\n"
              "@manualConstruct|main:mushroomLeather|1|main:agaricMushroom|16\n"
              "@manualConstruct|main:mushroomLeather|1|main:mycenaMushroom|16\n");

    const Milestone& carpentry = milestone("main:Carpentry");
    // The literals are split after \x07 because a hex escape takes in every hex digit that
    // follows: written together, \x07ffb200 would be one oversized escape and not the control
    // character followed by the text ffb200.
    EXPECT_EQ(carpentry.achievements.at(1)->description,
              "*Select the {item|main:basicAxe} in the side bar.\n*You will now be able to click and hold a tree.\n"
              "*Chop down the tree and collect the wood (\x07" "ffb200logs\x07" "ffffff).");
    // Two markers make one pair, as around the word logs above.
    EXPECT_EQ(std::count(carpentry.achievements.at(2)->description.begin(),
                         carpentry.achievements.at(2)->description.end(), '\x07'),
              2);
    // Line feeds after the last line, or none, as the content has them.
    const struct {
        const char* id;
        int index;
        bool lineFeed;
    } endings[] = {{"main:Agriculture", 0, false}, {"main:Agriculture", 1, true}, {"main:Carpentry", 12, false},
                   {"main:Electronics", 4, false}, {"main:Electronics", 5, true}, {"main:Hydraulics", 6, false},
                   {"main:DiggingDeeper", 11, false}, {"main:GoingNuclear", 3, true}};
    for (const auto& e : endings)
        EXPECT_EQ(milestone(e.id).achievements.at(e.index)->description.ends_with('\n'), e.lineFeed) << e.id << "/" << e.index;
    // Quoted lines.
    EXPECT_NE(milestone("main:Agriculture").achievements.at(7)->description.find(
                  "\n{action|HINT:} Farmland loses nutrition when you grow plants on it, eventually becoming yellow.\n"),
              std::string::npos);
    // Fits the Hydraulics/6 row above: the text stops at the full stop, without a line feed.
    EXPECT_TRUE(milestone("main:Hydraulics").achievements.at(6)->description.ends_with(
        "*Click the {action|Pump Manually} button. If water is moved, you'll get this achievement."));
}

TEST(MilestoneContentTest, SearchIgnoresCaseInTitlesAndDescriptions) {
    const Milestone::Achievement& apples = *milestone("main:Agriculture").achievements.at(0);
    const Milestone::Achievement& rake = *milestone("main:Agriculture").achievements.at(3);
    const struct {
        // Points into the registry, which outlives the test.
        const Milestone::Achievement* achievement;
        const char* query;
        bool matches;
    } cases[] = {
        {&apples, "", true},        {&apples, "FORAGE", true},           {&apples, "apples", true},
        {&rake, "main:ironingot|8", true}, {&rake, "forage", false}, {&apples, "forage  apples", false},
    };
    // The rake is found by a lower-case piece of recipe markup, so the raw text is searched, ids
    // and separators included. The query with two blanks finds nothing, since the query is matched
    // as it stands and not word by word.
    for (const auto& c : cases) EXPECT_EQ(c.achievement->matchesQuery(c.query), c.matches) << c.query;
}

// A prerequisite is redundant when another prerequisite of the same achievement already leads to
// it. detectRedundantEdges() reports this through the log alone, so the capture has to exist
// before the calls.
TEST(MilestoneContentTest, NoPrerequisiteOfTheContentIsRedundant) {
    testutil::LogCapture log;
    std::vector<const Milestone*> all;
    milestoneRegistry.getSortedMilestoneList(all);
    for (const Milestone* m : all)
        for (int index : m->achievementOrder) m->achievements.at(index)->detectRedundantEdges();
    EXPECT_TRUE(log.with("already reachable").empty());
}

// A: B and C; B: C. C is reached through B as well.
class RedundantMilestone : public Milestone {
public:
    // The constructor passes no id to its base; the prerequisites below use this one to refer to
    // achievements of the same milestone.
    static inline const std::string ID = "test:Redundant";
    // The order of these calls becomes the display order, 2, 1, 0, 63, whatever the indices are.
    RedundantMilestone() : Milestone(Icon::material("apple"), Icon::material("apple"), "Redundant") {
        addAchievement(2, Icon::material("apple"), Icon::material("apple"), "C", "");
        addAchievement(1, Icon::material("apple"), Icon::material("apple"), "B", "", {{ID, 2}});
        // The edge to C is the redundant one: A needs B, and B already needs C.
        addAchievement(0, Icon::material("apple"), Icon::material("apple"), "A", "", {{ID, 1}, {ID, 2}});
        // 63 is the highest index allowed and takes the top bit of the mask.
        addAchievement(63, Icon::material("apple"), Icon::material("apple"), "Top", "");
    }
};

// Has no ID because it is never registered: the constructor alone sets off the crash.
class OutOfRangeMilestone : public Milestone {
public:
    OutOfRangeMilestone() : Milestone(Icon::material("apple"), Icon::material("apple"), "Out") {
        // The first index without a bit in a 64-bit mask.
        addAchievement(64, Icon::material("apple"), Icon::material("apple"), "Past", "");
    }
};

// In a child process, so that the registry the other tests read keeps only the content.
TEST(MilestoneTest, RedundantPrerequisitesAreLoggedOncePerPath) {
    // Runs in the child process. A failed expectation there would not reach the parent, so the
    // checks are gathered in ok and handed over as the exit code.
    auto body = [] {
            testutil::LogCapture log;
            milestoneRegistry.registerMilestone<RedundantMilestone>();
            const Milestone& m = milestoneRegistry.getMilestone("test:Redundant");
            // Bits 0, 1 and 2 add up to 7, and bit 63 is joined to them; << binds tighter than |.
            // The depth of A is 3 because C has 1, B has 2, and A counts from B, the deeper of its
            // two prerequisites.
            bool ok = m.achievementOrder == std::vector<int>{2, 1, 0, 63} &&
                      m.achievementMask == (uint64_t{1} << 63 | 7) && m.calculateAchievementDepth(0) == 3;
            for (int index : m.achievementOrder) m.achievements.at(index)->detectRedundantEdges();
            // Comparing the whole list also proves that B, C and Top log nothing and that A logs a
            // single line. The path is written from the direct prerequisite B back to C.
            ok = ok && log.with("already reachable") ==
                           std::vector<std::string>{"Achievement 'A' has direct dependency 'C' already reachable via: B <- C"};
            // Ends the child at once, without static destructors or exit handlers.
            std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
    // Creating the object is enough, so nothing has to be registered for this check.
    testutil::expectCrash([] { OutOfRangeMilestone m; },
                          "Milestone::addAchivement: achievement ID must be less than 64, received 64");
}

} // namespace
