/*
 * Checks the table that leads from an event key, an event name and a content id joined by "::", to
 * a milestone id and an achievement index. The table is built once, on first use, over the block
 * catalogue, and the tests share it read-only. They look up single keys, walk the block catalogue
 * to verify the keys derived from it, and finally hold every entry against the milestone registry.
 */
#include <gtest/gtest.h>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/LogBlock.h"
#include "progression/MilestoneRegistry.h"
#include "progression/PlayerTriggerRegistry.h"

namespace {

// The trigger table over the block catalogue, as at start-up.
const PlayerTriggerRegistry& triggers() {
    // Filled by the first call and kept for the rest of the program. The blocks have to be
    // registered before registerAllTriggers(), because the keys for logs and mushrooms follow from
    // the catalogue.
    static PlayerTriggerRegistry table = [] {
        if (!blockRegistry.isValidBlock("main:air")) blockRegistry.registerAllBlocks();
        PlayerTriggerRegistry filled;
        filled.registerAllTriggers();
        return filled;
    }();
    return table;
}

TEST(PlayerTriggerRegistryTest, KeysNameTheAchievementsTheyComplete) {
    const struct {
        const char* key;
        const char* milestone; // null: no entry
        // Not looked at when milestone is null.
        int index;
    } cases[] = {
        {"main:ItemMoved::main:apple", "main:Agriculture", 0},
        {"main:ItemMoved::main:emerald", "main:DiggingDeeper", 5},
        {"main:ItemMoved::main:screwdriver", "main:Electronics", 22},
        {"main:ItemMoved::main:compost", "main:Agriculture", 6},
        {"main:ItemEquipped::main:carvedMap", "main:Navigation", 0},
        {"main:ItemEquipped::main:backpack", "main:Drip", 3},
        {"main:BlockMoved::main:macerator", "main:Electronics", 10},
        {"main:BlockPlaced::main:macerator", "main:Electronics", 11},
        {"main:BlockMoved::main:wheatSeeds", "main:Agriculture", 8},
        {"main:BlockPlaced::main:wheatSeeds", "main:Agriculture", 9},
        {"main:BlockMoved::main:cactusLog", "main:Carpentry", 12},
        {"main:BlockMoved::main:oakLog", "main:Carpentry", 1},
        {"main:BlockMoved::main:pineLog", "main:Carpentry", 1},
        {"main:BlockMoved::main:agaricMushroom", "main:Drip", 0},
        {"main:BlockMoved::main:oysterMushroom", "main:Drip", 0},
        {"main:FluidCollected::main:water", "main:Hydraulics", 3},
        {"main:FluidCollected::main:oil", "main:FossilFuels", 1},
        {"main:BlockPlaced::main:uraniumRefinery", "main:GoingNuclear", 5},
        // Nothing for other content, another event, or a key that only begins with a filed one.
        {"main:ItemMoved::main:pebble", nullptr, 0},
        {"main:BlockMoved::main:apple", nullptr, 0},
        {"main:ItemMoved::main:applex", nullptr, 0},
        {"main:ItemMoved::main:appl", nullptr, 0},
        {"main:BlockPlaced::main:oakLog", nullptr, 0},
    };
    for (const auto& c : cases) {
        const std::pair<std::string, int>* found = triggers().find(c.key);
        if (!c.milestone) {
            EXPECT_EQ(found, nullptr) << c.key;
            continue;
        }
        // Stops the test before the null pointer would be dereferenced below.
        ASSERT_NE(found, nullptr) << c.key;
        EXPECT_EQ(found->first, c.milestone) << c.key;
        EXPECT_EQ(found->second, c.index) << c.key;
    }
}

TEST(PlayerTriggerRegistryTest, EveryLogAndMushroomBlockHasItsKey) {
    size_t logs = 0, mushrooms = 0;
    blockRegistry.forEachBlock([&](Block& block) {
        std::string key = "main:BlockMoved::" + block.getName();
        // cactusLog is left out because its key leads to Carpentry/12 and not to Carpentry/1 like
        // the oak and pine logs; it counts among the fixed keys.
        if (dynamic_cast<LogBlock*>(&block) && block.getName() != "main:cactusLog") {
            ++logs;
            // Inside the lambda an ASSERT leaves only the current call, so the walk goes on with
            // the next block.
            ASSERT_NE(triggers().find(key), nullptr) << key;
            EXPECT_EQ(triggers().find(key)->first, "main:Carpentry");
        }
        // Mushrooms are recognised by the end of their name, logs above by their class.
        if (block.isSuffixed("Mushroom")) {
            ++mushrooms;
            ASSERT_NE(triggers().find(key), nullptr) << key;
            EXPECT_EQ(triggers().find(key)->first, "main:Drip");
        }
    });
    // Fixed counts, so the walk cannot pass by finding no blocks at all.
    EXPECT_EQ(logs, 6u);
    EXPECT_EQ(mushrooms, 3u);
    // 87 fixed keys and the keys of the two rules.
    EXPECT_EQ(triggers().size(), 87 + logs + mushrooms);
}

// No key completes an achievement its milestone does not declare (the
// player would be granted nothing, or a peer's grant refused).
TEST(PlayerTriggerRegistryTest, EveryKeyNamesADeclaredAchievement) {
    // Called for its side effect: it registers the blocks before the milestones are registered.
    triggers();
    if (!milestoneRegistry.findMilestone("main:Agriculture")) milestoneRegistry.registerAllMilestones();
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(triggers().getTriggers().empty());
    for (const auto& [key, achievement] : triggers().getTriggers())
        EXPECT_TRUE(milestoneRegistry.isDeclared(achievement.first, achievement.second))
            << key << " -> " << achievement.first << "/" << achievement.second;
}

} // namespace
