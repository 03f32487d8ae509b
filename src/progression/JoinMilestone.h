#pragma once
// Join nodes: graph nodes that gather several prerequisites into one;
// a player has one as soon as it has all of its prerequisites.
#include <string>

#include "progression/Milestone.h"

class JoinMilestone : public Milestone {
public:
    static inline const std::string ID = "$JOIN";
    JoinMilestone();

private:
    void addJoinNode(int index, std::vector<Dependency> dependencies);
};
