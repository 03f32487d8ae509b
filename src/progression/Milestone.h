#pragma once
// A named group of up to 64 achievements, each with a bit index. A player's
// progress in a milestone is a 64-bit mask of completed indices; the
// milestone is complete when the progress holds every bit of its mask.
// Milestones are built once at start-up and only read afterwards.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class Block;

class Milestone {
public:
    // What an icon shows: a named material of the client, or the icon of a
    // block, which exists only once the client has loaded the block icons.
    // The views turn it into the image.
    class Icon {
    public:
        static Icon material(const char* name);
        static Icon ofBlock(const std::string& blockName);
        // Empty for a block's icon.
        const std::string& getMaterialName() const { return materialName; }
        // Null for a named material.
        const Block* getBlock() const { return block; }

    private:
        Icon() = default;
        std::string materialName;
        const Block* block = nullptr;
    };

    // A prerequisite: an achievement of this or another milestone.
    struct Dependency {
        std::string milestoneId;
        int index = 0;
        std::string tag() const;
    };

    class Achievement {
    public:
        Achievement(Icon icon, Icon completedIcon, std::string title, std::string description,
                    std::vector<Dependency> dependencies);

        // Case-blind search in the title and the description; an empty query
        // matches.
        bool matchesQuery(const std::string& query) const;
        // Logs an error for every path through which a prerequisite is
        // already reached through another prerequisite.
        void detectRedundantEdges() const;
        void checkRedundancyRecur(const std::set<std::string>& directTags,
                                  const std::unordered_map<std::string, std::string>& titlesByTag,
                                  const std::string& path, const std::string& originTitle) const;

        Icon icon;
        Icon completedIcon;
        std::string title;
        std::string description;
        std::vector<Dependency> dependencies;
    };

    Milestone(Icon icon, Icon completedIcon, std::string title);
    virtual ~Milestone() = default;
    Milestone(const Milestone&) = delete;
    Milestone& operator=(const Milestone&) = delete;

    // 1 without prerequisites, else 1 more than the deepest prerequisite.
    int calculateAchievementDepth(int index) const;
    // The achievement under the index, or null.
    const Achievement* findAchievement(int index) const;

    std::unordered_map<int, std::unique_ptr<Achievement>> achievements;
    // Indices in the order they were added, which is the display order.
    std::vector<int> achievementOrder;
    uint64_t achievementMask = 0;
    Icon icon;
    Icon completedIcon;
    std::string title;
    // Set by the registry when the milestone is filed.
    std::string id;

protected:
    // An index of 64 or more ends the process.
    void addAchievement(int index, Icon icon, Icon completedIcon, std::string title, std::string description,
                        std::vector<Dependency> dependencies = {});
};
