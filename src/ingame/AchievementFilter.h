#pragma once
// Which achievements the achievement lists show: those whose title or
// description holds the query (case-blind; empty: all), and completed ones
// only while showCompleted is set.
#include <string>

struct AchievementFilter {
    std::string query;
    bool showCompleted = true;

    bool operator==(const AchievementFilter&) const = default;
};
