#include "progression/AchievementGraph.h"

void AchievementGraph::init() {}
