#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "blocks/BlockRegistry.h"
#include "progression/AchievementGraph.h"
#include "progression/MilestoneRegistry.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"

namespace {

// The graph of the content, laid out once as at start-up.
void initGraph() {
    static bool done = [] {
        if (!blockRegistry.isValidBlock("main:air")) blockRegistry.registerAllBlocks();
        if (!milestoneRegistry.findMilestone("main:Agriculture")) milestoneRegistry.registerAllMilestones();
        AchievementGraph::init();
        return true;
    }();
    (void)done;
}

TEST(AchievementGraphTest, EveryNodeHasItsPlaceAndDepth) {
    testutil::LogCapture log;
    initGraph();
    EXPECT_TRUE(log.with("unpositioned").empty());
    EXPECT_EQ(AchievementGraph::nodePositions.size(), 145u);
    EXPECT_EQ(AchievementGraph::nodeDepths.size(), 145u);
    EXPECT_EQ(AchievementGraph::getOverallMaxDepth(), 28);
    EXPECT_FALSE(AchievementGraph::isGraphDirty());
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
        EXPECT_TRUE(p.x >= -448 && p.x <= 297 && p.y >= -1360 && p.y <= -60) << tag;
        EXPECT_EQ(AchievementGraph::nodeDepths.count(tag), 1u) << tag;
    }
    EXPECT_THROW(AchievementGraph::getNodePos("main:Nowhere/0"), std::out_of_range);
}

// The saved file is the compiled-in table: its entry lines in byte order,
// and reading them back gives the positions saved.
TEST(AchievementGraphTest, TheEditorSavesTheLayoutAsItIsCompiledIn) {
    initGraph();
    testutil::TempDir dir;
    glm::ivec2 old = AchievementGraph::getNodePos("$JOIN/1");
    AchievementGraph::setNodePos("$JOIN/1", old);
    EXPECT_TRUE(AchievementGraph::isGraphDirty());
    EXPECT_FALSE(AchievementGraph::writeSpecsHeaderFile(dir.file("missing/layout.h")));
    EXPECT_TRUE(AchievementGraph::isGraphDirty());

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
    std::regex entry(R"re(DECL_ACHIEVEMENT_POS\("([^"]+)", (-?[0-9]+), (-?[0-9]+)\))re");
    std::istringstream lines(text);
    std::vector<std::string> tags;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, entry)) continue;
        tags.push_back(m[1]);
        EXPECT_EQ(AchievementGraph::getNodePos(m[1]), glm::ivec2(std::stoi(m[2]), std::stoi(m[3]))) << line;
    }
    EXPECT_EQ(tags.size(), 145u);
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
    EXPECT_NE(text.find("DECL_ACHIEVEMENT_POS(\"main:StoneAge/2\", -7, -1234)\n"), std::string::npos);
    EXPECT_LT(text.find("\"main:Agriculture/1\""), text.find("\"main:Agriculture/10\""));
    EXPECT_LT(text.find("\"main:Agriculture/10\""), text.find("\"main:Agriculture/2\""));
    AchievementGraph::setNodePos("main:StoneAge/2", {3, -94});
    AchievementGraph::graphDirty = false;
}

} // namespace
