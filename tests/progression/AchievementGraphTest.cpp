/*
 * Checks the layout of the achievement graph: where each node stands, how deep it lies in the
 * chain of requirements, and how the editor saves the positions. The graph is static state shared
 * by the tests, filled from the registered milestones by init. Moving a node marks the graph dirty
 * and a successful save clears the mark, so the tests that move nodes put the position and the
 * mark back at their end. The last test lays the graph out again from a small set of milestones of
 * its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include <filesystem>

#include "blocks/BlockRegistry.h"
#include "progression/AchievementGraph.h"
#include "progression/MilestoneRegistry.h"
#include "progression/StoneAgeMilestone.h"
#include "support/LogCapture.h"
#include "support/ScopedMilestones.h"
#include "support/TestUtil.h"

namespace {

// The graph of the content, laid out once as at start-up.
void initGraph() {
    // The static makes the body run once per process, whichever test calls first. The registries
    // are looked at before they are filled, since they may already hold the content by then.
    static bool done = [] {
        if (!blockRegistry.isValidBlock("main:air")) blockRegistry.registerAllBlocks();
        if (!milestoneRegistry.findMilestone("main:Agriculture")) milestoneRegistry.registerAllMilestones();
        AchievementGraph::init();
        return true;
    }();
    (void)done;
}

TEST(AchievementGraphTest, EveryNodeHasItsPlaceAndDepth) {
    // The capture starts before the graph is built, because the warnings about unplaced nodes are
    // logged while init runs.
    testutil::LogCapture log;
    initGraph();
    EXPECT_TRUE(log.with("unpositioned").empty());
    EXPECT_EQ(AchievementGraph::nodePositions.size(), 145u);
    EXPECT_EQ(AchievementGraph::nodeDepths.size(), 145u);
    EXPECT_EQ(AchievementGraph::getOverallMaxDepth(), 28);
    EXPECT_FALSE(AchievementGraph::isGraphDirty());
    // A depth of 0 in a row means that only the position is compared, as the loop below skips the
    // depth check for it.
    const struct {
        const char* tag;
        int x, y, depth;
    } cases[] = {
        {"$JOIN/0", 102, -770, 0},           {"$JOIN/1", 31, -349, 0},
        {"$JOIN/2", 11, -615, 0},            {"$JOIN/3", 199, -1008, 22},
        {"$JOIN/4", -116, -1126, 0},         {"main:StoneAge/0", -15, -64, 1},
        {"main:StoneAge/1", 26, -64, 1},     {"main:StoneAge/2", 3, -94, 2},
        {"main:StoneAge/3", 3, -133, 3},     {"main:Agriculture/0", 159, -67, 1},
        {"main:Agriculture/8", -125, -60, 1}, {"main:Navigation/2", -448, -1058, 0},
        {"main:IndustrialRevolution/8", 297, -927, 0}, {"main:DiggingDeeper/9", -117, -1355, 0},
        {"main:DiggingDeeper/11", -148, -1360, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AchievementGraph::getNodePos(c.tag), glm::ivec2(c.x, c.y)) << c.tag;
        if (c.depth) {
            EXPECT_EQ(AchievementGraph::getNodeDepth(c.tag), c.depth) << c.tag;
        }
    }
    // The layout keeps to its bounds: from near y = -60 down to -1360.
    for (const auto& [tag, p] : AchievementGraph::nodePositions) {
        // The limits are reached by rows of the table above: x = -448 by main:Navigation/2, x =
        // 297 by main:IndustrialRevolution/8, y = -1360 by main:DiggingDeeper/11 and y = -60 by
        // main:Agriculture/8.
        EXPECT_TRUE(p.x >= -448 && p.x <= 297 && p.y >= -1360 && p.y <= -60) << tag;
        EXPECT_EQ(AchievementGraph::nodeDepths.count(tag), 1u) << tag;
    }
    // An unknown tag throws instead of giving a default position.
    EXPECT_THROW(AchievementGraph::getNodePos("main:Nowhere/0"), std::out_of_range);
}

// The saved file is the compiled-in table: its entry lines in byte order,
// and reading them back gives the positions saved.
TEST(AchievementGraphTest, TheEditorSavesTheLayoutAsItIsCompiledIn) {
    initGraph();
    testutil::TempDir dir;
    // Saves are taken only inside the working folder, so the temporary folder has to become the
    // working folder first.
    testutil::ScopedCwd cwd{dir.path()};
    glm::ivec2 old = AchievementGraph::getNodePos("$JOIN/1");
    // Setting a node to the place it already has still marks the graph dirty.
    AchievementGraph::setNodePos("$JOIN/1", old);
    EXPECT_TRUE(AchievementGraph::isGraphDirty());
    // The parent folder does not exist, so the save fails. The graph must stay dirty, or the
    // editor would take the change for saved.
    EXPECT_FALSE(AchievementGraph::writeSpecsHeaderFile(dir.file("missing/layout.h")));
    EXPECT_TRUE(AchievementGraph::isGraphDirty());

    // One node is moved away from its compiled-in place, so the file can only be right if it was
    // written from the current positions.
    AchievementGraph::setNodePos("main:StoneAge/2", {-7, -1234});
    ASSERT_TRUE(AchievementGraph::writeSpecsHeaderFile(dir.file("layout.h")));
    EXPECT_FALSE(AchievementGraph::isGraphDirty());
    std::string text = testutil::readFile(dir.file("layout.h"));
    EXPECT_TRUE(text.starts_with("#ifndef DECL_ACHIEVEMENT_POS\n#   define DECL_ACHIEVEMENT_POS(tag, x, y)\n#endif\n\n"
                                 "// NOTE: Don't include this file directly. It must be included with a definition\n"
                                 "//       of DECL_ACHIEVEMENT_POS relevant to a context. It is also auto-generated\n"
                                 "//       by the achievement graph editor (`scripts/run client "
                                 "--achievement-graph-editor <output-hpp-file>`).\n\n"
                                 "DECL_ACHIEVEMENT_POS(\"$JOIN/0\", 102, -770)\nDECL_ACHIEVEMENT_POS(\"$JOIN/1\", 31, -349)\n"));
    EXPECT_TRUE(text.ends_with(")\n\n#undef DECL_ACHIEVEMENT_POS\n"));
    // The three groups are the tag, x and y, and both numbers may be negative.
    std::regex entry(R"re(DECL_ACHIEVEMENT_POS\("([^"]+)", (-?[0-9]+), (-?[0-9]+)\))re");
    std::istringstream lines(text);
    std::vector<std::string> tags;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        // The whole line has to match, which skips the guard, the note and the closing #undef.
        if (!std::regex_match(line, m, entry)) continue;
        tags.push_back(m[1]);
        EXPECT_EQ(AchievementGraph::getNodePos(m[1]), glm::ivec2(std::stoi(m[2]), std::stoi(m[3]))) << line;
    }
    EXPECT_EQ(tags.size(), 145u);
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
    EXPECT_NE(text.find("DECL_ACHIEVEMENT_POS(\"main:StoneAge/2\", -7, -1234)\n"), std::string::npos);
    // Byte order is not number order: the tags ending in 1, 10 and 2 follow each other in that
    // sequence. Sorting by number would put 2 before 10 and reorder the saved file.
    EXPECT_LT(text.find("\"main:Agriculture/1\""), text.find("\"main:Agriculture/10\""));
    EXPECT_LT(text.find("\"main:Agriculture/10\""), text.find("\"main:Agriculture/2\""));
    // Later tests share this graph, so the node goes back to its place. That call marks the graph
    // dirty again, which is why the flag is cleared after it and not before.
    AchievementGraph::setNodePos("main:StoneAge/2", {3, -94});
    AchievementGraph::graphDirty = false;
}

// The layout goes only to a file of the working folder, and replaces it
// whole: a reader of the old file never sees a half-written one, and a
// refused or failed save leaves the graph dirty and nothing behind.
TEST(AchievementGraphTest, ASaveStaysInTheWorkingFolderAndReplacesTheFileWhole) {
    initGraph();
    testutil::TempDir outside;
    testutil::TempDir dir;
    // Declared after both folders, this is destroyed before them, so the working folder is left
    // before it is deleted.
    testutil::ScopedCwd cwd{dir.path()};
    std::filesystem::create_directory("sub");
    std::filesystem::create_directory("folder.h");
    // The link lies inside the working folder but leads out of it, so a check of the path's text
    // alone would accept away/layout.h.
    std::filesystem::create_directory_symlink(outside.path(), "away");
    testutil::LogCapture log;

    // What counts is where a path ends up, not whether it contains dots: sub/../layout2.h stays
    // inside and is saved, while sub/../../layout.h climbs out and is refused.
    const struct {
        std::string path;
        bool saved;
    } cases[] = {
        {"layout.h", true},
        {"sub/layout.h", true},
        {"sub/../layout2.h", true},
        {"../layout.h", false},
        {"sub/../../layout.h", false},
        {outside.file("layout.h"), false},
        {"away/layout.h", false},
        {".", false},
        {"", false},
        {"folder.h", false},
    };
    for (const auto& c : cases) {
        // A save that worked has cleared the mark, so the graph is made dirty again before each
        // row without moving anything.
        AchievementGraph::setNodePos("$JOIN/1", AchievementGraph::getNodePos("$JOIN/1"));
        EXPECT_EQ(AchievementGraph::writeSpecsHeaderFile(c.path), c.saved) << c.path;
        EXPECT_EQ(AchievementGraph::isGraphDirty(), !c.saved) << c.path;
    }
    // This covers the absolute path and the one through the link. The next line covers the two
    // paths that climb to the parent folder.
    EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "layout.h"));
    EXPECT_TRUE(std::filesystem::is_directory("folder.h"));
    EXPECT_FALSE(std::filesystem::exists("folder.h.tmp"));
    // Seven rows are refused but six of them with this message. folder.h does lie in the working
    // folder, but the name is taken by a folder.
    EXPECT_EQ(log.with("outside the working folder").size(), 6u);

    // Another name for the old file keeps the old text.
    std::string saved = testutil::readFile("layout.h");
    // Both names now refer to the same file. Writing into it in place would change old.h too,
    // while putting a new file under the name layout.h leaves the old text reachable through
    // old.h.
    std::filesystem::create_hard_link("layout.h", "old.h");
    AchievementGraph::setNodePos("main:StoneAge/2", {-7, -1234});
    ASSERT_TRUE(AchievementGraph::writeSpecsHeaderFile("layout.h"));
    EXPECT_EQ(testutil::readFile("old.h"), saved);
    EXPECT_NE(testutil::readFile("layout.h").find("(\"main:StoneAge/2\", -7, -1234)"), std::string::npos);
    // The name with .tmp must be gone after a successful save, just as after the refused one
    // above.
    EXPECT_FALSE(std::filesystem::exists("layout.h.tmp"));
    AchievementGraph::setNodePos("main:StoneAge/2", {3, -94});
    AchievementGraph::graphDirty = false;
}

// A milestone with its own tags laid out, one without achievements, and one
// the layout misses: the missing nodes go to the row of their milestone's
// place in title order, in display order, each with a warning.
class EmptyTestMilestone : public Milestone {
public:
    static inline const std::string ID = "test:Empty";
    // The title sorts first, so this milestone takes the first place in title order although it
    // has no nodes to put there.
    EmptyTestMilestone() : Milestone(Icon::material("white"), Icon::material("white"), "Aardvark") {}
};

// None of these nodes is in the compiled-in layout. The numbers 5, 2 and 9 are added out of
// numeric order, so that a placing sorted by number would differ from the display order. Each
// achievement requires the one before it, which gives the depths 1, 2 and 3.
class UnplacedTestMilestone : public Milestone {
public:
    static inline const std::string ID = "test:Unplaced";
    UnplacedTestMilestone() : Milestone(Icon::material("white"), Icon::material("white"), "Zinc") {
        addAchievement(5, Icon::material("white"), Icon::material("white"), "Five", "");
        addAchievement(2, Icon::material("white"), Icon::material("white"), "Two", "", {{ID, 5}});
        addAchievement(9, Icon::material("white"), Icon::material("white"), "Nine", "", {{ID, 2}});
    }
};

TEST(AchievementGraphTest, NodesTheLayoutMissesArePlacedInARowOfTheirMilestone) {
    initGraph();
    // The registry holds just the three milestones registered below, as the count of seven nodes
    // at the end confirms.
    testutil::ScopedMilestones scoped;
    // The order of registration differs from the order of titles, so the row cannot come from the
    // former by accident.
    milestoneRegistry.registerMilestone<UnplacedTestMilestone>();
    milestoneRegistry.registerMilestone<StoneAgeMilestone>();
    milestoneRegistry.registerMilestone<EmptyTestMilestone>();
    testutil::LogCapture log;
    AchievementGraph::init();

    // Third in title order (Aardvark, Stone Age, Zinc): the row y = 80 + 2 * 20.
    const struct {
        const char* tag;
        int x, y, depth;
    } cases[] = {
        {"test:Unplaced/5", 10, 120, 1},
        {"test:Unplaced/2", 30, 120, 2},
        {"test:Unplaced/9", 50, 120, 3},
        {"main:StoneAge/0", -15, -64, 1},
        {"main:StoneAge/3", 3, -133, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AchievementGraph::getNodePos(c.tag), glm::ivec2(c.x, c.y)) << c.tag;
        EXPECT_EQ(AchievementGraph::getNodeDepth(c.tag), c.depth) << c.tag;
    }
    EXPECT_EQ(log.with("unpositioned"),
              (std::vector<std::string>{"Achievement 'test:Unplaced/5' is unpositioned; auto-placed at (10, 120)",
                                        "Achievement 'test:Unplaced/2' is unpositioned; auto-placed at (30, 120)",
                                        "Achievement 'test:Unplaced/9' is unpositioned; auto-placed at (50, 120)"}));
    // Three nodes of the unplaced milestone and four of the Stone Age make seven. The nodes of the
    // full content laid out earlier must be gone.
    EXPECT_EQ(AchievementGraph::nodeDepths.size(), 7u);
    EXPECT_EQ(AchievementGraph::getOverallMaxDepth(), 3);
    // Placing nodes automatically does not count as an edit, so there is nothing to save after
    // init.
    EXPECT_FALSE(AchievementGraph::isGraphDirty());
}

} // namespace
