/*
 * Lays out two routes from the construction table: the stone pickaxe on one side, the stone pot
 * and the metals on the other. Tin and copper start as parallel branches, meet at brass, and go on
 * in a single line to bronze and its pickaxe. Other milestones link to these numbers by the
 * literal "main:BronzeAge", so a change of number or ID has to be carried over to them as well.
 */
#include "progression/BronzeAgeMilestone.h"


BronzeAgeMilestone::BronzeAgeMilestone() : Milestone(Icon::material("bronzeIngot"), Icon::material("bronzeIngot"), "Bronze age") {
    addAchievement(0, Icon::material("stonePickaxe"), Icon::material("stonePickaxe"), "Construct the stone pickaxe",
                   "*Open the {machine|main:constructTable}.\n"
                   "*{action|Construct} the {item|main:stonePickaxe}.\n"
                   "@constructTable|main:stonePickaxe|1|main:stone|3|main:stick|8\n",
                   {{"main:Carpentry", 2}});
    // Other branches start here too: charcoal in Carpentry and glass in Brick by Brick both link
    // to number 1.
    addAchievement(1, Icon::material("stonePotIconTodo"), Icon::material("stonePotIconDone"), "The stone pot",
                   "*Open the {machine|main:constructTable}.\n"
                   "*{action|Construct} a {block|main:stonePot}.\n"
                   "@constructTable|main:stonePot|1|main:stone|12|main:stick|16\n",
                   {{"main:Carpentry", 2}});
    // The first icon is the ore, the second the ingot it becomes. Tin and copper share the same
    // $JOIN pair, number 1, so changing that number in one of them alone would split the two.
    addAchievement(2, Icon::ofBlock("main:stoneTinOre"), Icon::material("tinIngot"), "Mine tin",
                   "*Select the {item|main:stonePickaxe} in the sidebar.\n"
                   "*Find {block|main:stoneTinOre} underground and mine it.\n"
                   "*Open the {machine|main:stonePot}.\n"
                   "*Put the ore into the {inputSlot} and a fuel such as {item|main:stick} or {block|main:planks} into the {fuelSlot}.\n"
                   "@itemProc|main:stonePot|main:stoneTinOre|1|main:tinIngot|1\n"
                   "*Wait, then take the ingot out.\n",
                   {{"$JOIN", 1}});
    addAchievement(3, Icon::ofBlock("main:stoneCopperOre"), Icon::material("copperIngot"), "Mine copper",
                   "*Select the {item|main:stonePickaxe} in the sidebar.\n"
                   "*Find {block|main:stoneCopperOre} underground and mine it.\n"
                   "*Open the {machine|main:stonePot}.\n"
                   "*Put the ore into the {inputSlot} and a fuel such as {item|main:stick} or {block|main:planks} into the {fuelSlot}.\n"
                   "@itemProc|main:stonePot|main:stoneCopperOre|1|main:copperIngot|1\n"
                   "*Wait, then take the ingot out.\n",
                   {{"$JOIN", 1}});
    // Needs both metals, hence two links. The bundle is an intermediate item: 1 tin and 1 copper
    // ingot make 1 bundle, which smelts to 1 brass ingot.
    addAchievement(4, Icon::material("tinCopperBundle"), Icon::material("brassIngot"), "Make brass",
                   "*{action|Construct} a {item|main:tinCopperBundle}.\n"
                   "@constructTable|main:tinCopperBundle|1|main:tinIngot|1|main:copperIngot|1\n"
                   "*Smelt it in the {machine|main:stonePot}.\n"
                   "@itemProc|main:stonePot|main:tinCopperBundle|1|main:brassIngot|1\n",
                   {{ID, 2}, {ID, 3}});
    // Only brass is linked, because copper already lies behind number 4. Traced back, 1 bronze
    // ingot takes 1 tin and 2 copper ingots: one copper in the brass, one in this bundle.
    addAchievement(5, Icon::material("brassCopperBundle"), Icon::material("bronzeIngot"), "Make bronze",
                   "*{action|Construct} a {item|main:brassCopperBundle}.\n"
                   "@constructTable|main:brassCopperBundle|1|main:brassIngot|1|main:copperIngot|1\n"
                   "*Smelt it in the {machine|main:stonePot}.\n"
                   "@itemProc|main:stonePot|main:brassCopperBundle|1|main:bronzeIngot|1\n",
                   {{ID, 4}});
    // The 3 bronze ingots come to 3 tin and 6 copper ingots.
    addAchievement(6, Icon::material("bronzePickaxe"), Icon::material("bronzePickaxe"), "Construct the bronze pickaxe",
                   "*{action|Construct} the {item|main:bronzePickaxe}.\n"
                   "@constructTable|main:bronzePickaxe|1|main:bronzeIngot|3|main:stick|8\n",
                   {{ID, 5}});
}
