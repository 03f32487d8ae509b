/*
 * Sets up the farming achievements, from foraging apples to baking bread. The constructor
 * registers each with an index, icons, a title, a description in the game's markup and a list of
 * prerequisites, given as pairs of milestone id and index. Those pairs tie the entries into a
 * graph, partly through other milestones. One description is put together from the block registry,
 * so the blocks must be registered before this milestone is constructed.
 */
#include "progression/AgricultureMilestone.h"

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"

// Adds a recipe line for each block whose name ends in "Mushroom", so a new kind shows up without
// a change here. A block named main:agaricMushroom gives
// "@itemProc|main:stonePot|main:agaricMushroom|1|main:cookedMushroom|1".
std::string AgricultureMilestone::generateCookedMushroomDescription() {
    std::string text = "*Open a {machine|main:stonePot}/{machine|main:ironPot}/{machine|main:electricFurnace}\n"
                       "*Smelt a mushroom to cook it.\n"
                       "*You can eat cooked mushrooms, but they don't feed you for long.\n";
    blockRegistry.forEachBlock([&](Block& block) {
        // Leaves only this call of the lambda; the walk goes on with the next block.
        if (!block.isSuffixed("Mushroom")) return;
        text.append("@itemProc|main:stonePot|").append(block.getName()).append("|1|main:cookedMushroom|1\n");
    });
    return text;
}

// The indices are identities, not just an order: prerequisites refer to them, and AchievementGraph
// builds its layout tags from them. Renumbering an entry would detach its saved position and
// redirect the links to it, so a new one should take an unused index.
AgricultureMilestone::AgricultureMilestone() : Milestone(Icon::material("rake"), Icon::material("rake"), "Agriculture") {
    addAchievement(0, Icon::material("apple"), Icon::material("apple"), "Forage apples",
                   "*Find an apple tree in a forest.\n"
                   "*Break the {block|main:appleFruit} hanging under its leaves.\n"
                   "*Walk over the {item|main:apple} to pick it up.",
                   {});
    // {ID, 0} points to an entry of this milestone; a full id such as main:BronzeAge points to
    // another one.
    addAchievement(1, Icon::material("apple"), Icon::material("bakedApple"), "Bake some apples",
                   "*Open a {machine|main:stonePot}.\n"
                   "*Put apples into the {inputSlot} and a fuel into the {fuelSlot}.\n"
                   "@itemProc|main:stonePot|main:apple|1|main:bakedApple|1\n"
                   "*{item|main:bakedApple} keeps you full for 1.5x longer.\n",
                   {{"main:BronzeAge", 1}, {ID, 0}});
    // Depends on other milestones alone, so it can be reached without the apples above.
    addAchievement(2, Icon::ofBlock("main:agaricMushroom"), Icon::material("cookedMushroom"), "Cook mushrooms",
                   generateCookedMushroomDescription(),
                   {{"main:BronzeAge", 1}, {"main:Drip", 0}});
    // In a constructTable line the product comes first and the ingredients follow: one rake from 8
    // iron ingots and 8 sticks. An itemProc line runs the other way, from input to output.
    addAchievement(3, Icon::material("rake"), Icon::material("rake"), "Construct the rake",
                   "*Open the {machine|main:constructTable}.\n"
                   "*{action|Construct} a {item|main:rake}.\n"
                   "@constructTable|main:rake|1|main:ironIngot|8|main:stick|8\n",
                   {{"main:MetalWorking", 0}});
    addAchievement(4, Icon::material("rake"), Icon::material("rake"), "Plow soil",
                   "*Select the {item|main:rake} in the sidebar.\n"
                   "*Right-click on {block|main:grass} or {block|main:dirt} to turn it into farmland.",
                   {{ID, 3}});
    // Starts the compost branch, which needs no rake until its product is spread on farmland in 7.
    addAchievement(5, Icon::ofBlock("main:compostBin"), Icon::ofBlock("main:compostBin"), "Make a compost bin",
                   "*Open the {machine|main:constructTable}.\n"
                   "*{action|Construct} a {block|main:compostBin}.\n"
                   "@constructTable|main:compostBin|1|main:planks|16",
                   {{"main:Carpentry", 2}});
    addAchievement(6, Icon::material("apple"), Icon::material("compost"), "Make compost",
                   "*Place the {machine|main:compostBin} and open it.\n"
                   "*Put any food into the {supplySlot}.\n"
                   "*Wait for the {item|main:compost} to come out.\n",
                   {{ID, 5}});
    // Joins two branches: compost from 6 and farmland from 4. Entries 5 and 3 aren't listed
    // because those two already require them.
    addAchievement(7, Icon::material("compost"), Icon::material("compost"), "Fertilize with compost",
                   "*Select the {item|main:compost} in the sidebar.\n"
                   "{action|HINT:} Farmland loses nutrition when you grow plants on it, eventually becoming yellow.\n"
                   "*Right-click farmland to give it nutrition again.",
                   {{ID, 6}, {ID, 4}});
    // Like the apples, this has no prerequisites and is open from the start.
    addAchievement(8, Icon::ofBlock("main:tallGrass"), Icon::ofBlock("main:wheatSeeds"), "Collect wheat seeds",
                   "*Break {block|main:tallGrass} on grassy land.\n"
                   "*Now and then it drops {block|main:wheatSeeds}.",
                   {});
    // Seeds alone aren't enough: they go on farmland, so plowing (4) is required too.
    addAchievement(9, Icon::ofBlock("main:wheatSeeds"), Icon::ofBlock("main:wheatSeeds"), "Plant wheat",
                   "*Select the {block|main:wheatSeeds} in the sidebar.\n"
                   "*Right-click farmland to plant them.",
                   {{ID, 8}, {ID, 4}});
    addAchievement(10, Icon::ofBlock("main:wheatSeeds"), Icon::material("wheat"), "Harvest wheat",
                   "*Wait for the wheat to grow tall and golden.\n"
                   "*Break it to collect the {item|main:wheat}.",
                   {{ID, 9}});
    // The bowl is the route the prerequisites cover; the macerator is only mentioned as the better
    // yield, two flour per wheat instead of one.
    addAchievement(11, Icon::material("wheat"), Icon::material("flour"), "Grind wheat into flour",
                   "*Grind the {item|main:wheat} in a {machine|main:grindingBowl}.\n"
                   "@itemProc|main:grindingBowl|main:wheat|1|main:flour|1\n"
                   "*A {machine|main:macerator} makes twice as much.\n"
                   "@itemProc|main:macerator|main:wheat|1|main:flour|2\n",
                   {{ID, 10}, {"main:BrickByBrick", 1}});
    // One dough takes 16 flour, which is 16 wheat through the bowl or 8 through the macerator.
    // These figures are plain text, so a changed recipe has to be changed here as well.
    addAchievement(12, Icon::material("flour"), Icon::material("dough"), "Knead some dough",
                   "*Open the {machine|main:constructTable}.\n"
                   "@constructTable|main:dough|1|main:flour|16\n"
                   "*{action|Construct} some {item|main:dough}.",
                   {{ID, 11}});
    // The end of this milestone's longest chain: 3, 4, 9, 10, 11, 12, 13.
    addAchievement(13, Icon::material("dough"), Icon::material("bread"), "The dough rises",
                   "*Bake the {item|main:dough} in a {machine|main:stonePot}.\n"
                   "@itemProc|main:stonePot|main:dough|1|main:bread|1\n"
                   "*{item|main:bread} keeps you full for a long time.",
                   {{ID, 12}});
}
