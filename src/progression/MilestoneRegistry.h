#pragma once
// Every milestone by id. Filled once at start-up and only read afterwards.
#include <memory>
#include <string>
#include <unordered_map>

#include "progression/Milestone.h"

class MilestoneRegistry {
public:
    void registerAllMilestones();

    // The milestone filed under the id, or null; never adds an entry.
    const Milestone* findMilestone(const std::string& id) const;

    // Constructs a T and files it under T::ID, replacing one filed there.
    template <typename T>
    void registerMilestone() {
        auto milestone = std::make_unique<T>();
        milestone->id = T::ID;
        milestones[T::ID] = std::move(milestone);
    }

private:
    std::unordered_map<std::string, std::unique_ptr<Milestone>> milestones;
};

extern MilestoneRegistry milestoneRegistry;
