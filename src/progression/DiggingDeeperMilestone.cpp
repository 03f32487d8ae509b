/*
 * Leads from diamonds to a working mining rig, mostly as one line: diamonds, drill, charged drill,
 * ringwoodite, emeralds, laser, rig block, built rig. The diamond pickaxe is a side branch, and
 * after the rig is built three separate goals open up. Links to other milestones mark the points
 * where a machine or part from elsewhere is needed.
 */
#include "progression/DiggingDeeperMilestone.h"


DiggingDeeperMilestone::DiggingDeeperMilestone() : Milestone(Icon::material("diamond"), Icon::material("diamond"), "Digging Deeper") {
    // The two recipes show the gain from the better machine: 1 ore gives 1 diamond in the bowl and
    // 2 in the macerator. Only one link is set, so the macerator is a hint and not a condition.
    // The diamond axe in Carpentry links to this number.
    addAchievement(0, Icon::ofBlock("main:diamondOreX"), Icon::material("diamond"), "Mine diamonds",
                   "*Mine {block|main:diamondOreX} with the {item|main:steelPickaxe}.\n"
                   "*Grind it in a {machine|main:grindingBowl}.\n"
                   "@itemProc|main:grindingBowl|main:diamondOreX|1|main:diamond|1\n"
                   "*A {machine|main:macerator} makes twice as much.\n"
                   "@itemProc|main:macerator|main:diamondOreX|1|main:diamond|2\n",
                   {{"main:MetalWorking", 7}});
    addAchievement(1, Icon::material("diamondPickaxe"), Icon::material("diamondPickaxe"), "Construct the diamond pickaxe",
                   "*{action|Construct} the {item|main:diamondPickaxe}.\n"
                   "@constructTable|main:diamondPickaxe|1|main:diamond|3|main:stick|8\n",
                   {{ID, 0}});
    // The 32 diamonds take 32 ores in the grinding bowl, but 16 in the macerator.
    addAchievement(2, Icon::material("electricDrill"), Icon::material("electricDrill"), "Construct the electric drill",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:electricDrill|1|main:diamond|32|main:battery|2|main:steelIngot|8|main:copperWire|8\n",
                   {{ID, 0}, {"main:Electronics", 8}});
    // Making and charging are separate steps because the next one asks for a charged drill.
    addAchievement(3, Icon::material("electricDrill"), Icon::material("electricDrill"), "Charge the electric drill",
                   "*Put the {item|main:electricDrill} into a {rechargeSlot} until it is charged.",
                   {{ID, 2}});
    addAchievement(4, Icon::ofBlock("main:ringwoodite"), Icon::ofBlock("main:ringwoodite"), "Break through the ringwoodite layer",
                   "*128 blocks below the sea level, there is a layer of {block|main:ringwoodite}.\n"
                   "*Mine through it with a charged {item|main:electricDrill}.",
                   {{ID, 3}});
    // Linked to the ringwoodite step since the crystals lie below that layer. The icons go from
    // the crystal block to the emerald item.
    addAchievement(5, Icon::ofBlock("main:emeraldCrystal"), Icon::material("emerald"), "Mine emeralds",
                   "*Below the {block|main:ringwoodite} layer, find an {block|main:emeraldCrystal} and mine it.\n",
                   {{ID, 4}});
    // One emerald is enough for one laser. The second link covers the other ingredient, the
    // electric lamp.
    addAchievement(6, Icon::material("laser"), Icon::material("laser"), "Make a laser",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:laser|1|main:emerald|1|main:electricLamp|1",
                   {{ID, 5}, {"main:Electronics", 20}});
    // Three links for three ingredients: the laser from number 6, the pump from Hydraulics and the
    // steel casing from Electronics number 9.
    addAchievement(7, Icon::ofBlock("main:miningRig"), Icon::ofBlock("main:miningRig"), "Make a mining rig block",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:miningRig|1|main:laser|1|main:pump|1|main:steelCasing|1",
                   {{ID, 6}, {"main:Hydraulics", 5}, {"main:Electronics", 9}});
    // Numbers 9, 10 and 11 link back to this one, so they can be reached in any order once the rig
    // stands.
    addAchievement(8, Icon::ofBlock("main:miningRig"), Icon::ofBlock("main:miningRig"), "Build a mining rig",
                   "*Build the rig's casing of {block|main:steelCasing}.\n"
                   "*Place the {block|main:miningRig} in it.\n",
                   {{ID, 7}});
    // The extra $JOIN pair, number 4, is also used by the lamp colour achievement in Electronics.
    // Both texts call for the screwdriver.
    addAchievement(9, Icon::ofBlock("main:miningRig"), Icon::ofBlock("main:miningRig"), "Let's get digging",
                   "*Right-click the rig's casing with the {item|main:screwdriver} to turn that side into an {icon|electricInputIcon} electric input.\n"
                   "*Connect {block|main:copperWire} to an energy source.",
                   {{ID, 8}, {"$JOIN", 4}});
    addAchievement(10, Icon::material("laser"), Icon::material("laser"), "Laser upgrade",
                   "*A {item|main:laser} placed in the rig makes it mine faster, at the cost of more power.",
                   {{ID, 8}});
    // Placing ingots isn't enough by itself: the text ties the achievement to their being
    // consumed, which happens after the rig runs out of pipes.
    addAchievement(11, Icon::material("steelIngot"), Icon::material("steelIngot"), "Going deeper",
                   "*The rig uses up steel pipes as it digs deeper.\n"
                   "*Once it runs out, it makes more from {item|main:steelIngot} placed in it.\n"
                   "*The achievement comes when steel ingots are consumed.",
                   {{ID, 8}});
}
