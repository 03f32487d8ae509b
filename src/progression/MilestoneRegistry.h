#pragma once
// Every milestone by id.

class MilestoneRegistry {
public:
    void registerAllMilestones();
};

extern MilestoneRegistry milestoneRegistry;
