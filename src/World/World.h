#pragma once
// Base of every world: local, hosted and remote.
#include <string>
#include <unordered_map>
#include <vector>

class Block;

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

    // The block of a numeric id of this world; the air block for an id
    // outside the table.
    Block& getBlockById(int id) const;
    // The id of a name in the table; a name not in it is a caller error
    // (std::out_of_range).
    int getBlockId(const std::string& name) const;
    // Block names in id order.
    const std::vector<std::string>& getBlockTable() const { return blockTable; }

protected:
    // Takes the world's block-name table: name k gets id k. A name the
    // registry does not know stands for air.
    void onBlockTableLoaded(const std::vector<std::string>& names);

    std::string fatalError;

private:
    std::vector<Block*> blocksById;
    std::unordered_map<std::string, int> blockIdsByName;
    std::vector<std::string> blockTable;
};
