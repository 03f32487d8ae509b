#pragma once
// A crafting recipe: input stacks become one output stack at a station
// level (0 by hand, 1 the construction table, 2 the engineering table; a
// station makes every recipe of its level or lower). Named everywhere by its
// id, its index in the recipe registry.
#include <cstdint>
#include <string>
#include <vector>

#include "items/ItemStack.h"

class ItemStore;
class Player;

class ItemRecipe {
public:
    enum class Level : int { Manual = 0, ConstructionTable = 1, EngineeringTable = 2 };

    struct Identity {
        uint32_t id = 0;
        Level level = Level::Manual;
        ItemStack output;
        std::vector<ItemStack> inputs;
    };

    ItemRecipe(uint32_t id, Level level, ItemStack output, std::vector<ItemStack> inputs);

    // Whether the player's "inventory" holds every input and has room for
    // the output.
    bool canBeMade(Player& player) const;
    // Grants the achievement, then takes the inputs from the player's
    // "inventory" and adds the output; only after canBeMade answered true.
    void make(Player& player) const;
    // The same against any store (no achievement, no trigger).
    bool canBeMadeIn(const ItemStore& store) const;
    void makeIn(ItemStore& store) const;
    // An input or the output matches the query by display name.
    bool matchesQuery(const std::string& query) const;
    ItemRecipe* withAchievement(std::string milestoneId, int bit);

    std::string achievementMilestone;
    int achievementBit = 0;
    Identity identity;
};
