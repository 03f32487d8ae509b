/*
 * Builds untitled achievements that other milestones cite as {"$JOIN", n}, so a node's index must
 * stay fixed.
 */
#include "progression/JoinMilestone.h"


// With title and description empty, only an empty search query matches a node.
void JoinMilestone::addJoinNode(int index, std::vector<Dependency> dependencies) {
    addAchievement(index, Icon::material("infoIcon"), Icon::material("infoIcon"), "", "", std::move(dependencies));
}

JoinMilestone::JoinMilestone() : Milestone(Icon::material("infoIcon"), Icon::material("infoIcon"), "") {
    addJoinNode(0, {{"main:Drip", 1}, {"main:BrickByBrick", 7}});
    addJoinNode(1, {{"main:BronzeAge", 0}, {"main:BronzeAge", 1}});
    addJoinNode(2, {{"main:MetalWorking", 0}, {"main:MetalWorking", 4}});
    addJoinNode(3, {{"main:IndustrialRevolution", 0}, {"main:IndustrialRevolution", 5}, {"main:Electronics", 9}});
    addJoinNode(4, {{"main:Electronics", 22}});
}
