#pragma once
// The table that turns game events into achievements: a key names the kind
// of event and the item, block or fluid ("main:ItemMoved::main:stick").
#include <string>
#include <unordered_map>
#include <utility>

class Player;

class PlayerTriggerRegistry {
public:
    // Fills the table; after the milestones and the blocks are registered.
    void registerAllTriggers();
    // Completes, for the player, the achievement filed under the key; a key
    // with nothing filed under it is ignored.
    void raise(Player& player, const std::string& key);

    // The achievement filed under a key (milestone id, index), or null.
    const std::pair<std::string, int>* find(const std::string& key) const;
    size_t size() const { return triggers.size(); }
    // Every key and the achievement filed under it.
    const std::unordered_map<std::string, std::pair<std::string, int>>& getTriggers() const { return triggers; }

private:
    void when(const std::string& key, const std::string& milestoneId, int index);
    void whenItemMoved(const std::string& item, const std::string& milestoneId, int index);
    void whenBlockMoved(const std::string& block, const std::string& milestoneId, int index);
    void whenItemEquipped(const std::string& item, const std::string& milestoneId, int index);
    void whenBlockPlaced(const std::string& block, const std::string& milestoneId, int index);
    void whenFluidCollected(const std::string& fluid, const std::string& milestoneId, int index);

    std::unordered_map<std::string, std::pair<std::string, int>> triggers;
};

extern PlayerTriggerRegistry playerTriggerRegistry;
