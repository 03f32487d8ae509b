#include "progression/MilestoneRegistry.h"

MilestoneRegistry milestoneRegistry;

void MilestoneRegistry::registerAllMilestones() {}
