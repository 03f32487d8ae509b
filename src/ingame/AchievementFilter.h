#pragma once
// What the achievements tab lists: achievements matching the search text,
// and completed ones only while the switch is on.
#include <string>

struct AchievementFilter {
    std::string query;
    bool showCompleted = true;

    bool operator==(const AchievementFilter&) const = default;
};
