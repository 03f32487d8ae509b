#pragma once
// Node positions and depths of the achievement graph.

class AchievementGraph {
public:
    static void init();
};
