/*
 * Builds the table of crafting recipes and serves it by id or by search. Rows are written as short
 * texts that stackOf and stacksOf turn into stacks, while a few rules walk the block registry and
 * add a recipe for each fitting block. Both ways end in registerRecipe, which gives each recipe
 * its index as id, so the order of rows and rules fixes the ids. Blocks must be registered
 * beforehand, since names are looked up while the table is built. Recipes sit behind unique_ptr,
 * so pointers to them survive the growth of the vector and last until shutdown.
 */
#include "content/ItemRecipeRegistry.h"

#include <sstream>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/LogBlock.h"
#include "blocks/kinds/Mushroom.h"
#include "core/Log.h"

ItemRecipeRegistry itemRecipeRegistry;

namespace recipe_table {

// "4 stick" is 4 of the item "main:stick"; "12 planks*" 12 of the block
// "main:planks".
ItemStack stackOf(const std::string& text) {
    // Reading with >> skips leading blanks, which lets stacksOf pass on the space after a comma.
    // The count must come first: if reading it fails, the name stays empty too.
    std::istringstream in(text);
    int count = 0;
    std::string name;
    in >> count >> name;
    bool block = !name.empty() && name.back() == '*';
    // The star is only a mark and has to go before the name is looked up.
    if (block)
        name.pop_back();
    name = "main:" + name;
    if (block)
        return blockRegistry.getBlockByName(name).toItemStack(count);
    return ItemStack(name, count);
}

std::vector<ItemStack> stacksOf(const std::string& list) {
    std::vector<ItemStack> stacks;
    std::istringstream in(list);
    std::string part;
    // "4 stick, 1 pebble*" splits into "4 stick" and " 1 pebble*". An empty list gives no stacks,
    // which registerRecipe then refuses.
    while (std::getline(in, part, ','))
        stacks.push_back(stackOf(part));
    return stacks;
}

} // namespace recipe_table

ItemRecipe* ItemRecipeRegistry::registerRecipe(ItemRecipe::Level level, ItemStack output,
                                               std::vector<ItemStack> inputs) {
    // Rows such as the steam generator's already use all six inputs.
    if (inputs.empty() || inputs.size() > 6)
        crash(formatString("A recipe takes 1 to 6 inputs, not $+.", inputs.size()));
    // Taken before the push, so the first recipe gets 0 and getRecipeByID can use the id directly
    // as an index.
    auto id = static_cast<uint32_t>(recipes.size());
    recipes.push_back(std::make_unique<ItemRecipe>(id, level, std::move(output), std::move(inputs)));
    return recipes.back().get();
}

// Expects an empty registry: a second call without shutdown would append the whole table again
// under new ids. Inserting, removing or moving a row shifts the id of each recipe after it.
void ItemRecipeRegistry::registerAllRecipes() {
    using Level = ItemRecipe::Level;
    // Levels are given as 0, 1 or 2 and cast to the enum unchecked. The bit counts only when a
    // milestone is given.
    auto add = [this](int level, const char* output, const char* inputs, const char* milestone = nullptr,
                      int bit = 0) {
        ItemRecipe* recipe = registerRecipe(static_cast<Level>(level), recipe_table::stackOf(output),
                                            recipe_table::stacksOf(inputs));
        if (milestone)
            recipe->withAchievement(milestone, bit);
    };
    // Recipes made by a rule follow the block registry's own order, so their ids depend on that
    // order and on which blocks exist.
    auto forEachBlock = [](auto rule) { blockRegistry.forEachBlock([&](Block& block) { rule(block); }); };
    // Each kind of log gives the same four planks by hand, except those with the "cactus" prefix.
    auto ruleA = [&] {
        forEachBlock([&](Block& block) {
            if (dynamic_cast<LogBlock*>(&block) && !block.isPrefixed("cactus"))
                registerRecipe(Level::Manual, recipe_table::stackOf("4 planks*"), {block.toItemStack(1)});
        });
    };
    // A variant named by a suffix made from its base block, the suffix dropped.
    auto variantOf = [&](const char* suffix) {
        forEachBlock([&](Block& block) {
            if (!block.isSuffixed(suffix))
                return;
            // For a block "main:stonePillar" of 16 characters, dropping the 6 of "Pillar" leaves
            // "main:stone". The base is looked up without a test, so each block with the suffix
            // needs a base block of the shorter name.
            std::string base = block.getName().substr(0, block.getName().size() - std::string(suffix).size());
            registerRecipe(Level::ConstructionTable, block.toItemStack(1),
                           {blockRegistry.getBlockByName(base).toItemStack(1)});
        });
    };
    auto ruleB = [&] { variantOf("Pillar"); };
    auto ruleC = [&] { variantOf("Engraved"); };
    // Each mushroom block gets its own recipe, with 16 of that one kind as its single input.
    auto ruleD = [&] {
        forEachBlock([&](Block& block) {
            if (dynamic_cast<Mushroom*>(&block))
                registerRecipe(Level::Manual, ItemStack("main:mushroomLeather", 1), {block.toItemStack(16)});
        });
    };
    // A shape made from an undyed block: `made` of the shape from `used`.
    auto shapeOf = [&](const char* suffix, int made, int used) {
        // Works the other way round from variantOf: it starts at the base block, appends the
        // suffix and passes over bases for which no such block is registered. A shaped block is
        // visited as a base too, so bricks get stairs if a block of the combined name exists.
        forEachBlock([&](Block& block) {
            std::string shaped = block.getName() + suffix;
            if (block.isDyedBlock() || !blockRegistry.isValidBlock(shaped))
                return;
            registerRecipe(Level::ConstructionTable, blockRegistry.getBlockByName(shaped).toItemStack(made),
                           {block.toItemStack(used)});
        });
    };
    // One block gives two of its bricks, while four blocks give five of its stairs.
    auto ruleE = [&] { shapeOf("Bricks", 2, 1); };
    auto ruleF = [&] { shapeOf("Stairs", 5, 4); };

    // The rules run at set places between the rows, because the place of a call decides the ids
    // and the order of search results. This one comes first, so log recipes start at id 0.
    ruleA();
    // Milestone ids are written out in full, as "main:" is put only before the names of stacks.
    add(0, "1 chisel", "4 stick, 1 pebble*", "main:StoneAge", 2);
    add(0, "8 stick", "1 planks*");
    add(0, "4 woodenPole*", "1 planks*");
    add(0, "1 basicAxe", "8 stick, 1 stone*", "main:Carpentry", 0);
    add(0, "1 screwdriver", "3 stick, 2 ironIngot");
    add(0, "8 torch*", "1 charcoal, 8 stick", "main:Carpentry", 10);
    // Has to be level 0, since the level 1 rows need this table. Its 12 planks are three logs'
    // worth at four planks each.
    add(0, "1 constructTable*", "12 planks*");
    add(1, "1 stoneEmerald*", "2 emerald");
    ruleB();
    ruleC();
    add(1, "1 compass", "1 ironIngot, 1 nickelIngot");
    add(1, "1 carvedMap", "1 planks*, 8 stick");
    add(1, "1 paperMap", "1 paperSheet, 1 compass, 4 greenDye");
    add(1, "4 chain*", "1 ironIngot");
    add(1, "1 tinCopperBundle", "1 tinIngot, 1 copperIngot");
    add(1, "1 brassCopperBundle", "1 brassIngot, 1 copperIngot");
    // The better axes share one price, three of their material and 8 sticks. Bits 3 to 6 of the
    // milestone go to stone, bronze, iron and steel; the diamond axe grants nothing.
    add(1, "1 stoneAxe", "3 stone*, 8 stick", "main:Carpentry", 3);
    add(1, "1 bronzeAxe", "3 bronzeIngot, 8 stick", "main:Carpentry", 4);
    add(1, "1 ironAxe", "3 ironIngot, 8 stick", "main:Carpentry", 5);
    add(1, "1 steelAxe", "3 steelIngot, 8 stick", "main:Carpentry", 6);
    add(1, "1 diamondAxe", "3 diamond, 8 stick");
    add(1, "1 crate*", "6 planks*, 12 stick");
    add(1, "1 rake", "8 ironIngot, 8 stick");
    // The pickaxes cost the same as the axes, but their achievements are split over two
    // milestones.
    add(1, "1 stonePickaxe", "3 stone*, 8 stick", "main:BronzeAge", 0);
    add(1, "1 bronzePickaxe", "3 bronzeIngot, 8 stick", "main:BronzeAge", 6);
    add(1, "1 ironPickaxe", "3 ironIngot, 8 stick", "main:MetalWorking", 1);
    add(1, "1 steelPickaxe", "3 steelIngot, 8 stick", "main:MetalWorking", 7);
    add(1, "1 diamondPickaxe", "3 diamond, 8 stick");
    add(1, "1 stonePot*", "12 stone*, 16 stick");
    add(1, "1 ironPot*", "12 ironIngot, 16 stick");
    add(1, "1 capsuleSmallTin", "8 tinIngot", "main:Hydraulics", 1);
    add(1, "1 capsuleLargeTin", "1 capsuleSmallTin, 24 tinIngot", "main:Hydraulics", 2);
    ruleD();
    add(1, "1 runningShoes", "16 mushroomLeather, 4 rubber");
    add(1, "1 backpack", "16 mushroomLeather, 8 rubber");
    add(2, "1 paperSheet", "8 woodPulp");
    add(2, "1 capsuleSmallLead", "1 capsuleSmallTin, 8 leadIngot");
    // There are two ways to the large lead capsule, as two recipes with their own ids. Both come
    // to 32 lead ingots: 8 for the small lead capsule plus 24 here, or 32 at once on the large tin
    // one.
    add(2, "1 capsuleLargeLead", "1 capsuleSmallLead, 24 leadIngot");
    add(2, "1 capsuleLargeLead", "1 capsuleLargeTin, 32 leadIngot");
    add(1, "1 woodenBarrel*", "12 planks*, 2 ironIngot", "main:Hydraulics", 4);
    add(1, "1 dynamo*", "6 tinIngot, 1 nickelIngot, 1 coil");
    add(1, "3 tinCasing*", "3 tinIngot, 1 ironIngot", "main:Electronics", 1);
    add(2, "3 steelCasing*", "3 steelIngot, 1 nickelIngot");
    add(2, "3 leadCasing*", "3 leadIngot, 1 silverIngot");
    ruleE();
    add(1, "1 grindingBowl*", "8 clay*, 3 ironIngot");
    add(1, "16 fluidPipe*", "3 ironIngot", "main:Hydraulics", 0);
    add(1, "1 fluidDispenser*", "12 ironIngot, 1 fluidPipe*");
    add(1, "16 copperWire*", "3 copperIngot", "main:Electronics", 0);
    add(1, "1 pump*", "1 fluidPipe*, 6 tinIngot, 2 ironIngot, 3 copperWire*", "main:Hydraulics", 5);
    add(2, "2 dataCable*", "1 rubber, 4 copperWire*");
    // "brick" is an item and "bricks*" a block, so the star matters here. Two clay give 8 brick,
    // and those give 12 bricks.
    add(0, "4 brick", "1 clay*", "main:BrickByBrick", 4);
    add(0, "3 bricks*", "2 brick");
    add(1, "1 compostBin*", "16 planks*");
    add(1, "1 dough", "16 flour");
    add(1, "1 steamGenerator*", "32 brick, 4 ironIngot, 1 battery, 3 glass*, 2 copperWire*, 2 fluidPipe*");
    add(1, "1 battery", "6 tinIngot, 2 copperWire*, 1 nickelIngot, 1 ironIngot", "main:Electronics", 2);
    add(1, "1 chemicalReactor*", "1 tinCasing*, 3 glass*", "main:Electronics", 6);
    add(1, "1 coil", "1 ironIngot, 3 copperWire*", "main:Electronics", 5);
    // Made at the construction table because the level 2 rows need this station. Its battery and
    // copper wire must stay at level 1 or lower too, or the station could not be reached by
    // crafting.
    add(1, "1 engineeringTable*", "2 silverIngot, 6 steelIngot, 1 battery, 3 copperWire*");
    ruleF();
    add(1, "1 oakDoor*", "8 planks*");
    add(2, "1 accumulator*", "6 bronzeIngot, 3 battery, 2 copperWire*");
    add(2, "1 siliconSheet", "2 siliconIngot");
    add(2, "1 solarPanel*", "8 steelIngot, 4 siliconSheet, 1 copperIngot, 1 glass*");
    // The barrels build on one another: a lead barrel uses up a steel one, which used up a wooden
    // one, so it costs the ingots of all three steps.
    add(2, "1 steelBarrel*", "1 woodenBarrel*, 12 steelIngot");
    add(2, "1 leadBarrel*", "1 steelBarrel*, 12 leadIngot");
    add(2, "1 oilRefinery*", "6 steelIngot, 8 fluidPipe*, 10 coil, 1 copperWire*, 1 battery, 2 glass*");
    add(2, "1 combustionGenerator*", "6 steelIngot, 4 goldIngot, 1 battery, 3 glass*, 2 copperWire*, 2 fluidPipe*");
    add(2, "1 macerator*", "1 steelCasing*, 1 battery, 4 goldIngot, 2 leadIngot");
    add(2, "1 electricFurnace*", "1 tinCasing*, 4 glass*, 1 battery, 20 coil");
    add(2, "1 speedUpgrade", "6 tinIngot, 4 silverIngot, 4 goldIngot, 1 brassIngot, 1 bronzeIngot");
    add(2, "1 efficiencyUpgrade", "6 tinIngot, 4 steelIngot, 4 silverIngot");
    add(2, "1 electricLamp*", "6 glass*, 1 ironIngot, 1 copperWire*");
    add(2, "1 electricDrill", "32 diamond, 2 battery, 8 steelIngot, 8 copperWire*");
    add(2, "1 indicatorLights*", "1 tinCasing*, 1 glass*, 2 goldDust");
    add(2, "16 conveyorBelt*", "1 planks*, 3 steelIngot, 4 rubber");
    add(2, "1 beltMotor*", "1 conveyorBelt*, 2 nickelIngot, 1 coil, 1 battery");
    add(2, "1 steelClaws", "3 steelIngot");
    add(2, "1 itemExtractor*", "1 beltMotor*, 1 steelClaws, 1 tinCasing*");
    add(2, "1 incinerator*", "1 steelCasing*, 4 ironIngot, 10 coil");
    add(2, "1 laser", "1 emerald, 1 electricLamp*");
    add(2, "1 miningRig*", "1 laser, 1 pump*, 1 steelCasing*");
    add(2, "1 beltJunction*", "3 conveyorBelt*, 1 steelClaws, 1 tinCasing*");
    add(2, "1 centrifuge*", "16 steelIngot, 1 steelCasing*");
    add(2, "1 uraniumRefinery*", "8 coil, 16 nickelIngot, 1 battery, 1 leadCasing*");
    add(2, "1 nuclearReactor*", "1 leadCasing*, 3 temperedGlass*, 5 battery");
    add(2, "1 heatSink", "8 copperIngot, 1 steelIngot");
    add(2, "1 turbine", "4 steelIngot, 1 coil");
    add(2, "1 alternator", "1 turbine, 2 nickelIngot, 8 steelIngot");
    add(2, "1 uraniumFissionCell", "3 alternator, 8 leadIngot, 8 goldIngot, 1 pump*");
    // Large amounts such as 128 lead ingots need not lie in one slot, as makeIn collects an input
    // across the store.
    add(2, "1 plutoniumCaptureCell", "64 steelIngot, 128 leadIngot, 16 silverIngot, 8 diamond");
    add(2, "1 plutoniumFissionCell", "15 alternator, 32 leadIngot, 8 goldIngot, 16 silverIngot, 1 pump*");
    add(2, "1 fan1", "1 turbine, 8 rubber");
    // Eight accumulators at three batteries each put 24 batteries into one substation.
    add(2, "1 substation*", "8 accumulator*, 1 steelCasing*");
    add(2, "1 blockPlacer*", "1 conveyorBelt*, 1 steelCasing*, 1 steelClaws");
    add(2, "1 itemDeployer*", "1 conveyorBelt*, 1 steelCasing*, 1 copperWire*, 1 steelClaws");
    add(2, "32 quartzFork", "1 quartz");
    add(2, "1 quartzClock*", "1 steelCasing*, 1 copperWire*, 1 dataCable*, 4 quartzFork");
    add(2, "1 blockBreaker*", "1 beltMotor*, 1 steelCasing*, 1 coil, 8 diamond");
    add(2, "8 logicBox*", "8 steelCasing*, 1 siliconSheet, 2 goldIngot");
    add(2, "1 harvester*", "1 blockBreaker*, 1 siliconSheet");
    add(2, "1 jetpack", "16 coil, 4 goldIngot, 16 steelIngot");
    add(2, "1 memoryChip", "3 siliconSheet, 1 goldIngot, 1 rubber");
}

// Frees the recipes, so pointers given out earlier dangle; a later fill starts again at id 0.
void ItemRecipeRegistry::shutdown() {
    recipes.clear();
}

// Ids past the end give null, so callers must test the result.
ItemRecipe* ItemRecipeRegistry::getRecipeByID(uint32_t id) const {
    return id < recipes.size() ? recipes[id].get() : nullptr;
}

std::vector<ItemRecipe*> ItemRecipeRegistry::search(ItemRecipe::Level level, const std::string& query) const {
    std::vector<ItemRecipe*> found;
    // A station also offers the recipes of the lower levels: a search at level 2 covers all three,
    // one at level 0 only those made by hand. Results come in id order.
    for (const auto& recipe : recipes)
        if (recipe->identity.level <= level && recipe->matchesQuery(query))
            found.push_back(recipe.get());
    return found;
}
