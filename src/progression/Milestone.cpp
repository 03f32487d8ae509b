/*
 * Implements the achievement graph shared by the milestones. Constructors fill each milestone
 * through addAchievement, and edges are kept as id and index rather than pointers. The recursive
 * walks, for depth and for redundant edges, resolve each edge through the global
 * milestoneRegistry. They may therefore run only once all milestones are registered, and the graph
 * must be free of cycles, since the recursion has no other end.
 */
#include "progression/Milestone.h"

#include <algorithm>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "core/Log.h"
#include "progression/MilestoneRegistry.h"

// Keeps a pointer to the registry's block, so the block must be registered before the milestone is
// built and must stay in place afterwards.
Milestone::Icon Milestone::Icon::ofBlock(const std::string& blockName) {
    Icon icon;
    icon.block = &blockRegistry.getBlockByName(blockName);
    return icon;
}

Milestone::Icon Milestone::Icon::material(const char* name) {
    Icon icon;
    icon.materialName = name;
    return icon;
}

// For example "main:Hydraulics/1"; serves as the key when edges are compared.
std::string Milestone::Dependency::tag() const {
    return formatString("$+/$+", milestoneId, index);
}

Milestone::Achievement::Achievement(Icon icon, Icon completedIcon, std::string title, std::string description,
                                    std::vector<Dependency> dependencies)
    : icon(icon), completedIcon(completedIcon), title(std::move(title)), description(std::move(description)),
      dependencies(std::move(dependencies)) {}

namespace milestone_detail {
// Changes only ASCII letters, so the bytes of UTF-8 characters stay intact, but accented capitals
// do not match their small forms.
std::string lowerCased(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// An unknown milestone id ends the process; an unknown index makes at() throw std::out_of_range.
const Milestone::Achievement& achievementOf(const Milestone::Dependency& dependency) {
    const Milestone& milestone = milestoneRegistry.getMilestone(dependency.milestoneId);
    return *milestone.achievements.at(dependency.index);
}
} // namespace milestone_detail

bool Milestone::Achievement::matchesQuery(const std::string& query) const {
    if (query.empty()) return true;
    std::string needle = milestone_detail::lowerCased(query);
    return milestone_detail::lowerCased(title).find(needle) != std::string::npos ||
           milestone_detail::lowerCased(description).find(needle) != std::string::npos;
}

// Collects all direct tags first, so that each walk can be checked against the full set. If an
// achievement listed both Hydraulics 1 and 2, the walk from 2 would reach 1 and log it.
void Milestone::Achievement::detectRedundantEdges() const {
    std::set<std::string> directTags;
    std::unordered_map<std::string, std::string> titlesByTag;
    for (const Dependency& dependency : dependencies) {
        std::string tag = dependency.tag();
        directTags.insert(tag);
        titlesByTag[tag] = milestone_detail::achievementOf(dependency).title;
    }
    for (const Dependency& dependency : dependencies) {
        const Achievement& prerequisite = milestone_detail::achievementOf(dependency);
        prerequisite.checkRedundancyRecur(directTags, titlesByTag, prerequisite.title, title);
    }
}

// Follows each path separately without remembering visited nodes, so a prerequisite reached by two
// paths is logged twice.
void Milestone::Achievement::checkRedundancyRecur(const std::set<std::string>& directTags,
                                                  const std::unordered_map<std::string, std::string>& titlesByTag,
                                                  const std::string& path, const std::string& originTitle) const {
    for (const Dependency& dependency : dependencies) {
        const Achievement& next = milestone_detail::achievementOf(dependency);
        std::string newPath = formatString("$+ <- $+", path, next.title);
        std::string tag = dependency.tag();
        if (directTags.count(tag))
            Log::error(formatString("Achievement '$+' has direct dependency '$+' already reachable via: $+", originTitle,
                                  titlesByTag.at(tag), newPath));
        next.checkRedundancyRecur(directTags, titlesByTag, newPath, originTitle);
    }
}

Milestone::Milestone(Icon icon, Icon completedIcon, std::string title)
    : icon(icon), completedIcon(completedIcon), title(std::move(title)) {}

// Each index must be used once: a second call would replace the achievement but list the index
// twice in the display order.
void Milestone::addAchievement(int index, Icon icon, Icon completedIcon, std::string title, std::string description,
                               std::vector<Dependency> dependencies) {
    achievementOrder.push_back(index);
    if (index < 0 || index >= 64)
        crash(formatString("Milestone::addAchivement: achievement ID must be less than 64, received $+", index));
    // The 64-bit one is needed for indices beyond the width of int, and the check above keeps the
    // shift in range.
    achievementMask |= uint64_t{1} << index;
    achievements[index] = std::make_unique<Achievement>(icon, completedIcon, std::move(title), std::move(description),
                                                        std::move(dependencies));
}

// If Hydraulics 1 has depth d, Hydraulics 2, which depends only on it, gets d + 1.
int Milestone::calculateAchievementDepth(int index) const {
    const Achievement& achievement = *achievements.at(index);
    int deepest = 0;
    for (const Dependency& dependency : achievement.dependencies)
        deepest = std::max(deepest,
                           milestoneRegistry.getMilestone(dependency.milestoneId).calculateAchievementDepth(dependency.index));
    return deepest + 1;
}

const Milestone::Achievement* Milestone::findAchievement(int index) const {
    auto found = achievements.find(index);
    return found == achievements.end() ? nullptr : found->second.get();
}
