#pragma once
// The table that turns game events into achievements.
#include <string>

class Player;

class PlayerTriggerRegistry {
public:
    void registerAllTriggers();
    // Reports a named game event of a player ("main:ItemMoved::main:stick"):
    // completes the achievement filed under the key for that player. A key
    // with nothing filed under it is ignored.
    void raise(Player& player, const std::string& key);
};

extern PlayerTriggerRegistry playerTriggerRegistry;
