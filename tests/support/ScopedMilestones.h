#pragma once
// Milestones, triggers and the achievement graph of one scope: the process's
// registry, trigger table and graph are put aside and come back at the end.
// Milestone icons point at blocks, so the blocks must outlive the scope.
#include <string>
#include <unordered_map>

#include <glm/vec2.hpp>

#include "progression/AchievementGraph.h"
#include "progression/MilestoneRegistry.h"
#include "progression/PlayerTriggerRegistry.h"

namespace testutil {

class ScopedMilestones {
public:
    // Empty, for the test to file its own; or the game's milestones and
    // triggers with the graph laid out (blocks registered).
    enum class Content { None, Game };

    explicit ScopedMilestones(Content content = Content::None)
        : registry(std::move(milestoneRegistry)), triggers(std::move(playerTriggerRegistry)),
          positions(std::move(AchievementGraph::nodePositions)), depths(std::move(AchievementGraph::nodeDepths)),
          maxDepth(AchievementGraph::overallMaxDepth), dirty(AchievementGraph::graphDirty) {
        clear();
        if (content == Content::None) return;
        milestoneRegistry.registerAllMilestones();
        playerTriggerRegistry.registerAllTriggers();
        AchievementGraph::init();
    }
    ~ScopedMilestones() {
        milestoneRegistry = std::move(registry);
        playerTriggerRegistry = std::move(triggers);
        AchievementGraph::nodePositions = std::move(positions);
        AchievementGraph::nodeDepths = std::move(depths);
        AchievementGraph::overallMaxDepth = maxDepth;
        AchievementGraph::graphDirty = dirty;
    }
    ScopedMilestones(const ScopedMilestones&) = delete;
    ScopedMilestones& operator=(const ScopedMilestones&) = delete;

private:
    static void clear() {
        milestoneRegistry = MilestoneRegistry();
        playerTriggerRegistry = PlayerTriggerRegistry();
        AchievementGraph::nodePositions.clear();
        AchievementGraph::nodeDepths.clear();
        AchievementGraph::overallMaxDepth = 0;
        AchievementGraph::graphDirty = false;
    }

    MilestoneRegistry registry;
    PlayerTriggerRegistry triggers;
    std::unordered_map<std::string, glm::ivec2> positions;
    std::unordered_map<std::string, int> depths;
    int maxDepth;
    bool dirty;
};

} // namespace testutil
