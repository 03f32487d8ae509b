#include "progression/AchievementGraph.h"

void AchievementGraph::init() {}

void AchievementGraph::checkRedundantEdges() {}
