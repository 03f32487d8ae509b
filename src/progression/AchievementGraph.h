#pragma once
// Node positions and depths of the achievement graph.

class AchievementGraph {
public:
    static void init();
    // Runs the redundant-prerequisite check on every achievement.
    static void checkRedundantEdges();
};
