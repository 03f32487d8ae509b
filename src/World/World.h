#pragma once
// Base of every world: local, hosted and remote.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class World {
public:
    virtual ~World() = default;

    // The world's fatal-error text, empty while the world is sound. A world
    // that failed to open reports the reason here.
    std::string getFatalError() const { return fatalError; }

    // Once per frame.
    virtual void fastUpdate() {}
    // One 16 ms step.
    virtual void update() {}

    // The numeric id of a block name in this world's block table. A name the
    // table does not hold is a caller error: throws std::out_of_range.
    int getBlockId(const std::string& name) const { return blockIdsByName.at(name); }
    // Block names in numeric-id order.
    const std::vector<std::string>& getBlockTable() const { return blockTable; }

    // 16 ms steps since the world was created.
    virtual uint64_t getWorldTime() const = 0;
    int getTimeOfDay() const { return timeOfDay; }
    // Stored as given; the world's step keeps it within the day.
    void setTimeOfDay(int tick) { timeOfDay = tick; }
    // The sun's angle in radians: it rises at tick 0, stands highest at 21600
    // and sets at 43200. 6.283, not 2 pi, is part of the day's look.
    float getSolarAngle() const { return static_cast<float>(timeOfDay) * 6.283f / 86400.0f; }

protected:
    // Takes the world's block table: name k gets id k.
    void onBlockTableLoaded(const std::vector<std::string>& names) {
        if (&names != &blockTable) blockTable = names;
        blockIdsByName.clear();
        for (size_t k = 0; k < blockTable.size(); ++k) blockIdsByName[blockTable[k]] = static_cast<int>(k);
    }

    std::string fatalError;

private:
    std::vector<std::string> blockTable;
    std::unordered_map<std::string, int> blockIdsByName;
    int timeOfDay = 3600;
};
