/*
 * Fills and searches one table from event keys to achievements, each a milestone id and an index.
 * The when helpers build a key from the kind of event and the full name of the item, block or
 * fluid, and registerAllTriggers files them all. A game event then goes through raise, which looks
 * up its key and hands the pair to the player. Milestone ids and indexes are plain values here, so
 * they have to agree with the addAchievement calls of each milestone.
 */
#include "progression/PlayerTriggerRegistry.h"

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/LogBlock.h"
#include "core/Log.h"
#include "entities/Player.h"

// Starts empty; until registerAllTriggers has run, raise finds nothing and does nothing.
PlayerTriggerRegistry playerTriggerRegistry;

// The order of the calls matters where two of them build the same key, since the later one
// replaces the earlier. The two block loops further down see just the blocks registered by now.
void PlayerTriggerRegistry::registerAllTriggers() {
    // Items equipped.
    whenItemEquipped("main:carvedMap", "main:Navigation", 0);
    // Both maps count when equipped, not when picked up; their help texts tell the player to place
    // them in an equipment slot.
    whenItemEquipped("main:paperMap", "main:Navigation", 2);
    whenItemEquipped("main:runningShoes", "main:Drip", 2);
    whenItemEquipped("main:backpack", "main:Drip", 3);
    // Item stacks moved into the player's hands.
    whenItemMoved("main:stick", "main:StoneAge", 1);
    whenItemMoved("main:emerald", "main:DiggingDeeper", 5);
    whenItemMoved("main:apple", "main:Agriculture", 0);
    whenItemMoved("main:screwdriver", "main:Electronics", 22);
    whenItemMoved("main:tinIngot", "main:BronzeAge", 2);
    whenItemMoved("main:copperIngot", "main:BronzeAge", 3);
    whenItemMoved("main:brassIngot", "main:BronzeAge", 4);
    whenItemMoved("main:bronzeIngot", "main:BronzeAge", 5);
    whenItemMoved("main:ironIngot", "main:MetalWorking", 0);
    whenItemMoved("main:nickelIngot", "main:MetalWorking", 4);
    whenItemMoved("main:coal", "main:MetalWorking", 3);
    whenItemMoved("main:steelIngot", "main:MetalWorking", 5);
    whenItemMoved("main:silverIngot", "main:MetalWorking", 6);
    whenItemMoved("main:leadIngot", "main:MetalWorking", 8);
    whenItemMoved("main:goldIngot", "main:MetalWorking", 9);
    whenItemMoved("main:siliconIngot", "main:MetalWorking", 10);
    whenItemMoved("main:siliconSheet", "main:MetalWorking", 11);
    whenItemMoved("main:stoneAxe", "main:Carpentry", 3);
    whenItemMoved("main:bronzeAxe", "main:Carpentry", 4);
    whenItemMoved("main:ironAxe", "main:Carpentry", 5);
    whenItemMoved("main:steelAxe", "main:Carpentry", 6);
    whenItemMoved("main:diamondAxe", "main:Carpentry", 13);
    whenItemMoved("main:diamondPickaxe", "main:DiggingDeeper", 1);
    whenItemMoved("main:woodPulp", "main:Carpentry", 7);
    whenItemMoved("main:charcoal", "main:Carpentry", 9);
    whenItemMoved("main:paperSheet", "main:Carpentry", 11);
    whenItemMoved("main:compass", "main:Navigation", 1);
    whenItemMoved("main:greenDye", "main:BrickByBrick", 5);
    whenItemMoved("main:mushroomLeather", "main:Drip", 1);
    whenItemMoved("main:rubberTreeSap", "main:BrickByBrick", 6);
    whenItemMoved("main:rubber", "main:BrickByBrick", 7);
    whenItemMoved("main:jetpack", "main:Drip", 4);
    whenItemMoved("main:diamond", "main:DiggingDeeper", 0);
    whenItemMoved("main:electricDrill", "main:DiggingDeeper", 2);
    whenItemMoved("main:steelClaws", "main:IndustrialRevolution", 5);
    whenItemMoved("main:laser", "main:DiggingDeeper", 6);
    whenItemMoved("main:uraniumDust", "main:GoingNuclear", 0);
    whenItemMoved("main:bakedApple", "main:Agriculture", 1);
    whenItemMoved("main:cookedMushroom", "main:Agriculture", 2);
    whenItemMoved("main:rake", "main:Agriculture", 3);
    whenItemMoved("main:wheat", "main:Agriculture", 10);
    whenItemMoved("main:flour", "main:Agriculture", 11);
    whenItemMoved("main:dough", "main:Agriculture", 12);
    whenItemMoved("main:bread", "main:Agriculture", 13);
    whenItemMoved("main:compost", "main:Agriculture", 6);
    // Block item stacks moved.
    whenBlockMoved("main:glass", "main:BrickByBrick", 3);
    whenBlockMoved("main:steelCasing", "main:Electronics", 9);
    // Moving a macerator reaches Electronics 10 and placing it 11: the two keys differ in their
    // prefix, so one block can serve both steps.
    whenBlockMoved("main:macerator", "main:Electronics", 10);
    whenBlockMoved("main:electricFurnace", "main:Electronics", 12);
    whenBlockMoved("main:solarPanel", "main:Electronics", 14);
    whenBlockMoved("main:dynamo", "main:Electronics", 16);
    whenBlockMoved("main:accumulator", "main:Electronics", 18);
    whenBlockMoved("main:conveyorBelt", "main:IndustrialRevolution", 0);
    whenBlockMoved("main:beltMotor", "main:IndustrialRevolution", 3);
    whenBlockMoved("main:steelBarrel", "main:Hydraulics", 7);
    whenBlockMoved("main:leadBarrel", "main:Hydraulics", 8);
    whenBlockMoved("main:itemExtractor", "main:IndustrialRevolution", 6);
    whenBlockMoved("main:electricLamp", "main:Electronics", 20);
    whenBlockMoved("main:miningRig", "main:DiggingDeeper", 7);
    whenBlockMoved("main:centrifuge", "main:GoingNuclear", 1);
    whenBlockMoved("main:temperedGlass", "main:GoingNuclear", 2);
    whenBlockMoved("main:leadCasing", "main:GoingNuclear", 3);
    whenBlockMoved("main:uraniumRefinery", "main:GoingNuclear", 4);
    // The pebble is a block, so it is filed here. Filed as an item it would get the key
    // main:ItemMoved::main:pebble, a different entry from main:BlockMoved::main:pebble.
    whenBlockMoved("main:pebble", "main:StoneAge", 0);
    whenBlockMoved("main:stone", "main:StoneAge", 3);
    whenBlockMoved("main:clay", "main:BrickByBrick", 0);
    whenBlockMoved("main:sand", "main:BrickByBrick", 2);
    whenBlockMoved("main:cactusLog", "main:Carpentry", 12);
    whenBlockMoved("main:wheatSeeds", "main:Agriculture", 8);
    whenBlockMoved("main:itemDeployer", "main:IndustrialRevolution", 9);
    whenBlockMoved("main:blockBreaker", "main:IndustrialRevolution", 10);
    whenBlockMoved("main:fluidDispenser", "main:Hydraulics", 9);
    whenBlockMoved("main:harvester", "main:IndustrialRevolution", 11);
    whenBlockMoved("main:blockPlacer", "main:IndustrialRevolution", 12);
    // Every log but the cactus is wood; every mushroom block counts for the first mushroom.
    blockRegistry.forEachBlock([&](Block& block) {
        // The cactus already has its own key above, for Carpentry 12. Without the exclusion this
        // later call would overwrite that entry with Carpentry 1. The cast picks LogBlock and the
        // classes derived from it.
        if (dynamic_cast<LogBlock*>(&block) && block.getName() != "main:cactusLog")
            whenBlockMoved(block.getName(), "main:Carpentry", 1);
    });
    blockRegistry.forEachBlock([&](Block& block) {
        // Each match gets a key of its own with the same pair, so one of these blocks is enough
        // for Drip 0.
        if (block.isSuffixed("Mushroom")) whenBlockMoved(block.getName(), "main:Drip", 0);
    });
    // Fluids collected from the world.
    whenFluidCollected("main:water", "main:Hydraulics", 3);
    whenFluidCollected("main:oil", "main:FossilFuels", 1);
    // Blocks placed by the player.
    whenBlockPlaced("main:chemicalReactor", "main:Electronics", 7);
    whenBlockPlaced("main:macerator", "main:Electronics", 11);
    whenBlockPlaced("main:electricFurnace", "main:Electronics", 13);
    whenBlockPlaced("main:itemExtractor", "main:IndustrialRevolution", 7);
    whenBlockPlaced("main:miningRig", "main:DiggingDeeper", 8);
    whenBlockPlaced("main:uraniumRefinery", "main:GoingNuclear", 5);
    whenBlockPlaced("main:wheatSeeds", "main:Agriculture", 9);
}

void PlayerTriggerRegistry::raise(Player& player, const std::string& key) {
    // The table keeps no record of players, so each raise of a filed key calls achieve, even for
    // an achievement reached before.
    const std::pair<std::string, int>* found = find(key);
    if (found) player.achieve(found->first, found->second);
}

const std::pair<std::string, int>* PlayerTriggerRegistry::find(const std::string& key) const {
    auto found = triggers.find(key);
    // The pointer leads into the table and not to a copy: it survives later insertions, but filing
    // the same key again changes the pair it shows.
    return found == triggers.end() ? nullptr : &found->second;
}

void PlayerTriggerRegistry::when(const std::string& key, const std::string& milestoneId, int index) {
    // This adds a new key or replaces the pair of a known one, so a key leads to one achievement,
    // while an achievement may have several keys.
    triggers[key] = {milestoneId, index};
}

void PlayerTriggerRegistry::whenItemMoved(const std::string& item, const std::string& milestoneId, int index) {
    // The item main:stick becomes the key main:ItemMoved::main:stick. The lookup compares whole
    // strings, so whoever raises the event has to spell it the same way.
    when(formatString("main:ItemMoved::$+", item), milestoneId, index);
}

void PlayerTriggerRegistry::whenBlockMoved(const std::string& block, const std::string& milestoneId, int index) {
    when(formatString("main:BlockMoved::$+", block), milestoneId, index);
}

void PlayerTriggerRegistry::whenItemEquipped(const std::string& item, const std::string& milestoneId, int index) {
    when(formatString("main:ItemEquipped::$+", item), milestoneId, index);
}

void PlayerTriggerRegistry::whenBlockPlaced(const std::string& block, const std::string& milestoneId, int index) {
    when(formatString("main:BlockPlaced::$+", block), milestoneId, index);
}

void PlayerTriggerRegistry::whenFluidCollected(const std::string& fluid, const std::string& milestoneId, int index) {
    when(formatString("main:FluidCollected::$+", fluid), milestoneId, index);
}
