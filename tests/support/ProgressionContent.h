#pragma once
// The game's progression as at start-up: the blocks, the milestones, the
// triggers and the achievement graph, filed once for the whole process. The
// milestone registry is never emptied and its block icons point into the
// block registry, so the blocks stay too, until the process ends.
#include <cstdlib>

#include "blocks/BlockRegistry.h"
#include "progression/AchievementGraph.h"
#include "progression/MilestoneRegistry.h"
#include "progression/PlayerTriggerRegistry.h"

namespace testutil {

inline void fileProgressionContent() {
    static bool filed = [] {
        if (!blockRegistry.isValidBlock("main:air")) {
            blockRegistry.registerAllBlocks();
            std::atexit([] { blockRegistry.shutdown(); });
        }
        if (!milestoneRegistry.findMilestone("main:Agriculture")) milestoneRegistry.registerAllMilestones();
        if (playerTriggerRegistry.size() == 0) playerTriggerRegistry.registerAllTriggers();
        AchievementGraph::init();
        return true;
    }();
    (void)filed;
}

} // namespace testutil
