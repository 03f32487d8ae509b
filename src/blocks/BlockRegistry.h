#pragma once
// Every block type by name and in registration order.
#include <string>
#include <unordered_map>
#include <vector>

class Block;

class BlockRegistry {
public:
    void registerAllBlocks();
    void shutdown();
    void loadBoxesOnServer();

    // Appends to a world's block-name table every registered name it lacks.
    // Names already present keep their positions: a block's id in a world is
    // its index in the table, so stored ids never change.
    void assignBlockIds(std::vector<std::string>& table) const;

    // Whether a block type is registered under exactly this name.
    bool isValidBlock(const std::string& name) const { return blocksByName.count(name) != 0; }

    std::unordered_map<std::string, Block*> blocksByName;
};

extern BlockRegistry blockRegistry;
