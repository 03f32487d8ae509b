#pragma once
// Every milestone by id. Filled once at start-up and only read afterwards.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "progression/Milestone.h"

class MilestoneRegistry {
public:
    // The fourteen milestones of the game and the join nodes; after the blocks.
    void registerAllMilestones();

    // The milestone filed under the id, or null; never adds an entry.
    const Milestone* findMilestone(const std::string& id) const;
    // The milestone filed under the id; an id not filed ends the process.
    const Milestone& getMilestone(const std::string& id) const;
    // Appends every milestone, then sorts the whole list by title.
    void getSortedMilestoneList(std::vector<const Milestone*>& out) const;
    // Whether a peer's (id, index) names a declared achievement.
    bool isDeclared(const std::string& id, int index) const;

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
