#include "progression/MilestoneRegistry.h"

MilestoneRegistry milestoneRegistry;

void MilestoneRegistry::registerAllMilestones() {}

const Milestone* MilestoneRegistry::findMilestone(const std::string& id) const {
    auto found = milestones.find(id);
    return found == milestones.end() ? nullptr : found->second.get();
}
