#pragma once
// The achievement graph of every milestone: where each node is drawn, its
// depth, and the layout file the graph editor writes. Static only; filled
// at start-up, changed afterwards only by the editor.
#include <string>
#include <unordered_map>

#include <glm/vec2.hpp>

class AchievementGraph {
public:
    AchievementGraph() = delete;

    // Positions from the compiled-in layout, depths from the milestones; a
    // node the layout misses is placed in a row of its milestone's own.
    static void init();
    // Unknown tags are out of range.
    static glm::ivec2 getNodePos(const std::string& tag);
    static void setNodePos(const std::string& tag, glm::ivec2 position);
    static int getNodeDepth(const std::string& tag);
    static int getOverallMaxDepth() { return overallMaxDepth; }
    static bool isGraphDirty() { return graphDirty; }
    // Runs the redundant-prerequisite check on every achievement.
    static void checkRedundantEdges();
    // Writes the layout in the form it is compiled in, replacing the file
    // whole; true on success, which also clears the dirty flag. A path that
    // leads out of the working folder is refused.
    static bool writeSpecsHeaderFile(const std::string& path);

    static std::unordered_map<std::string, glm::ivec2> nodePositions;
    static std::unordered_map<std::string, int> nodeDepths;
    static int overallMaxDepth;
    static bool graphDirty;

private:
    static bool isInsideWorkingFolder(const std::string& path);
};
