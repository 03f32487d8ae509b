/*
 * Holds the drawing position and depth of each achievement, keyed by a tag of milestone id and
 * index such as "main:BronzeAge/1". init fills the maps from the compiled-in layout and the
 * milestone registry, so it must run before the lookups. The editor then moves nodes with
 * setNodePos, which marks the graph dirty, and writeSpecsHeaderFile turns the positions back into
 * the header that init includes. A new layout thus takes effect at the next build.
 */
#include "progression/AchievementGraph.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/Log.h"
#include "platform/ReplaceFile.h"
#include "progression/MilestoneRegistry.h"

std::unordered_map<std::string, glm::ivec2> AchievementGraph::nodePositions;
std::unordered_map<std::string, int> AchievementGraph::nodeDepths;
int AchievementGraph::overallMaxDepth = 0;
bool AchievementGraph::graphDirty = false;

void AchievementGraph::init() {
// Each line of the included header expands to one assignment. The header ends by undefining the
// macro, so it doesn't reach the code below.
#define DECL_ACHIEVEMENT_POS(tag, x, y) nodePositions[tag] = glm::ivec2(x, y);
#include "progression/AchievementGraphLayout.h"

    std::vector<const Milestone*> milestones;
    milestoneRegistry.getSortedMilestoneList(milestones);
    // Rows are 20 apart, and each milestone uses one up even if it has nothing to place. Two
    // missing nodes of the third milestone land at (10, 120) and (30, 120).
    int y = 80;
    for (const Milestone* milestone : milestones) {
        int x = 10;
        for (int index : milestone->achievementOrder) {
            std::string tag = formatString("$+/$+", milestone->id, index);
            int depth = milestone->calculateAchievementDepth(index);
            nodeDepths[tag] = depth;
            overallMaxDepth = std::max(overallMaxDepth, depth);
            // Only works after the layout is loaded, since whatever is absent now counts as
            // missing. Placing a node here doesn't set the dirty flag, but the next save writes
            // its position too.
            if (!nodePositions.count(tag)) {
                glm::ivec2 position(x, y);
                nodePositions[tag] = position;
                Log::warn(formatString("Achievement '$+' is unpositioned; auto-placed at ($+, $+)", tag, position.x,
                                       position.y));
                x += 20;
            }
        }
        y += 20;
    }
}

glm::ivec2 AchievementGraph::getNodePos(const std::string& tag) {
    return nodePositions.at(tag);
}

void AchievementGraph::setNodePos(const std::string& tag, glm::ivec2 position) {
    // at throws for an unknown tag, where [] would quietly add a node that then ends up in the
    // saved layout.
    nodePositions.at(tag) = position;
    graphDirty = true;
}

int AchievementGraph::getNodeDepth(const std::string& tag) {
    return nodeDepths.at(tag);
}

void AchievementGraph::checkRedundantEdges() {
    std::vector<const Milestone*> milestones;
    milestoneRegistry.getSortedMilestoneList(milestones);
    for (const Milestone* milestone : milestones)
        for (int index : milestone->achievementOrder) milestone->achievements.at(index)->detectRedundantEdges();
}

bool AchievementGraph::writeSpecsHeaderFile(const std::string& path) {
    if (!isInsideWorkingFolder(path)) {
        Log::error(formatString("Refusing to write the achievement graph layout outside the working folder: '$+'",
                                Log::sanitize(path)));
        return false;
    }
    std::ostringstream text;
    // The empty default lets the header compile to nothing where no macro was defined.
    text << "#ifndef DECL_ACHIEVEMENT_POS\n"
            "#   define DECL_ACHIEVEMENT_POS(tag, x, y)\n"
            "#endif\n"
            "\n"
            "// NOTE: Don't include this file directly. It must be included with a definition\n"
            "//       of DECL_ACHIEVEMENT_POS relevant to a context. It is also auto-generated\n"
            "//       by the achievement graph editor (`scripts/run client --achievement-graph-editor "
            "<output-hpp-file>`).\n"
            "\n";
    std::vector<std::string> tags;
    tags.reserve(nodePositions.size());
    for (const auto& [tag, position] : nodePositions) tags.push_back(tag);
    // The map has no fixed order; sorting makes equal layouts give equal files. Tags sort as text,
    // so index 10 comes before index 2.
    std::sort(tags.begin(), tags.end());
    for (const std::string& tag : tags) {
        glm::ivec2 position = nodePositions.at(tag);
        text << "DECL_ACHIEVEMENT_POS(\"" << tag << "\", " << position.x << ", " << position.y << ")\n";
    }
    text << "\n#undef DECL_ACHIEVEMENT_POS\n";
    // Through a temporary file and a rename: a failed write leaves the old layout whole.
    if (!platform::replaceFileContents(path, text.str())) return false;
    // Reached only after the file is replaced, so a failed save leaves the graph marked as
    // unsaved.
    graphDirty = false;
    return true;
}

bool AchievementGraph::isInsideWorkingFolder(const std::string& path) {
    namespace fs = std::filesystem;
    // File functions of the system stop at a zero byte, so the path opened would differ from the
    // one checked.
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    std::error_code error;
    fs::path folder = fs::weakly_canonical(fs::current_path(error), error);
    if (error) return false;
    // Links and ".." resolved as far as the path exists.
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error) return false;
    // Compares whole path parts. With /work as the folder, /work/src/a.h gives "src/a.h" and
    // passes; /workshop/a.h gives "../workshop/a.h" and is refused, though it starts with the same
    // letters. The folder itself gives "." and is refused as well.
    fs::path inside = resolved.lexically_relative(folder);
    return !inside.empty() && *inside.begin() != ".." && inside != ".";
}
