/*
 * Declares the metal steps in two tiers. Iron and nickel need only BronzeAge 6, while silver,
 * lead, gold and silicon wait for the steel pickaxe. Steel (5) is the bottleneck between them and
 * draws on Electronics, so the graph runs through another milestone on its way. Many recipes
 * elsewhere rest on these indices, such as 8 for lead and 9 for gold.
 */
#include "progression/MetalWorkingMilestone.h"


// Indices are not in call order: nickel (4) is shown right after iron (0), and the steel pickaxe
// (7) before silver (6), which needs it. Indices 0 to 11 give the mask 4095.
MetalWorkingMilestone::MetalWorkingMilestone() : Milestone(Icon::material("ironIngot"), Icon::material("ironIngot"), "Metal Working") {
    addAchievement(0, Icon::ofBlock("main:ironOre"), Icon::material("ironIngot"), "Mine iron",
                   "*Mine {block|main:ironOre} with the {item|main:bronzePickaxe}.\n"
                   "*Smelt it in the {machine|main:stonePot}.\n"
                   "@itemProc|main:stonePot|main:ironOre|1|main:ironIngot|1\n",
                   {{"main:BronzeAge", 6}});
    addAchievement(4, Icon::ofBlock("main:nickelOre"), Icon::material("nickelIngot"), "Mine nickel",
                   "*Mine {block|main:nickelOre} with the {item|main:bronzePickaxe}.\n"
                   "*Smelt it in the {machine|main:stonePot}.\n"
                   "@itemProc|main:stonePot|main:nickelOre|1|main:nickelIngot|1\n",
                   {{"main:BronzeAge", 6}});
    // No later step in this milestone builds on the iron pickaxe; the steel one is made from steel
    // and sticks.
    addAchievement(1, Icon::material("ironPickaxe"), Icon::material("ironPickaxe"), "Construct the iron pickaxe",
                   "*{action|Construct} the {item|main:ironPickaxe}.\n"
                   "@constructTable|main:ironPickaxe|1|main:ironIngot|3|main:stick|8\n",
                   {{ID, 0}});
    // The two icons differ here, so the pot's picture changes once the achievement is done.
    addAchievement(2, Icon::material("ironPotIconTodo"), Icon::material("ironPotIconDone"), "The iron pot",
                   "*{action|Construct} an {block|main:ironPot}.\n"
                   "@constructTable|main:ironPot|1|main:ironIngot|12|main:stick|16\n"
                   "The iron pot:\n"
                   "*Heats up faster.\n"
                   "*Smelts each item twice as fast.\n"
                   "*Uses half as much fuel overall.\n",
                   {{ID, 0}});
    // Independent of the iron branch: coal hangs on BrickByBrick 1 and joins the rest only at
    // steel.
    addAchievement(3, Icon::ofBlock("main:coalOre"), Icon::material("coal"), "Mine coal",
                   "*Mine {block|main:coalOre}.\n"
                   "*Grind it in a {machine|main:grindingBowl}.\n"
                   "@itemProc|main:grindingBowl|main:coalOre|1|main:coal|1\n",
                   {{"main:BrickByBrick", 1}});
    // The @itemList row lists what goes into the reactor and names no product, unlike the
    // @itemProc rows; the product is in the text below it. The edges to Electronics make a loop
    // possible: if Electronics 2, 5 or 7 ever came to depend on this step or on one that needs it,
    // the recursive graph walks would not end.
    addAchievement(5, Icon::material("ironIngot"), Icon::material("steelIngot"), "Make steel",
                   "*Place these items in the {machine|main:chemicalReactor}:\n"
                   "@itemList|main:chemicalReactor|main:battery|1|main:coil|8|main:ironIngot|1|main:coal|3\n"
                   "*Switch the reactor on; the charged battery heats it up.\n"
                   "*Once hot enough, the reactor turns the iron ingot and coal into a {item|main:steelIngot}.\n",
                   {{"main:Electronics", 7}, {"main:Electronics", 2}, {"main:Electronics", 5}, {ID, 3}});
    // Gate to the second tier: 6, 8, 9 and 10 each list only this index, and get steel, coal and
    // the Electronics steps through it.
    addAchievement(7, Icon::material("steelPickaxe"), Icon::material("steelPickaxe"), "Construct the steel pickaxe",
                   "*{action|Construct} the {item|main:steelPickaxe}.\n"
                   "@constructTable|main:steelPickaxe|1|main:steelIngot|3|main:stick|8\n",
                   {{ID, 5}});
    // This and the next three ores are siblings, so they can be mined in any order, and each is
    // smelted one to one in the stone pot.
    addAchievement(6, Icon::ofBlock("main:silverOreX"), Icon::material("silverIngot"), "Mine silver",
                   "*Mine {block|main:silverOreX} with the {item|main:steelPickaxe}.\n"
                   "@itemProc|main:stonePot|main:silverOreX|1|main:silverIngot|1\n",
                   {{ID, 7}});
    addAchievement(8, Icon::ofBlock("main:leadOreX"), Icon::material("leadIngot"), "Mine lead",
                   "*Mine {block|main:leadOreX} with the {item|main:steelPickaxe}.\n"
                   "@itemProc|main:stonePot|main:leadOreX|1|main:leadIngot|1\n",
                   {{ID, 7}});
    addAchievement(9, Icon::ofBlock("main:goldOreX"), Icon::material("goldIngot"), "Mine gold",
                   "*Mine {block|main:goldOreX} with the {item|main:steelPickaxe}.\n"
                   "@itemProc|main:stonePot|main:goldOreX|1|main:goldIngot|1\n",
                   {{ID, 7}});
    addAchievement(10, Icon::ofBlock("main:siliconOreX"), Icon::material("siliconIngot"), "Mine silicon",
                   "*Mine {block|main:siliconOreX} with the {item|main:steelPickaxe}.\n"
                   "@itemProc|main:stonePot|main:siliconOreX|1|main:siliconIngot|1\n",
                   {{ID, 7}});
    // Two silicon ingots make one sheet. The harvester of the Industrial Revolution milestone
    // depends on this index.
    addAchievement(11, Icon::material("siliconSheet"), Icon::material("siliconSheet"), "Make silicon sheet",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:siliconSheet|1|main:siliconIngot|2\n",
                   {{ID, 10}, {"main:Electronics", 8}});
}
