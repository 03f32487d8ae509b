/*
 * Builds the path from clay and sand to bricks, the grinding bowl, dye, rubber and glass in one
 * constructor. Links pair a milestone ID with the number in an achievement's first argument, so
 * that number, not the place in the code, is its identity: 4 stands between 0 and 1. Renumbering
 * one means changing its links here and in other milestones, such as Carpentry's link to number 1.
 */
#include "progression/BrickByBrickMilestone.h"


BrickByBrickMilestone::BrickByBrickMilestone() : Milestone(Icon::ofBlock("main:clay"), Icon::ofBlock("main:clay"), "Brick by Brick") {
    addAchievement(0, Icon::ofBlock("main:clay"), Icon::ofBlock("main:clay"), "Collect clay",
                   "*Find {block|main:clay} near water and dig it.\n",
                   {});
    // In a construct line the product and its amount come first, then the ingredients: 1 clay
    // gives 4 bricks.
    addAchievement(4, Icon::material("brick"), Icon::material("brick"), "Construct a brick",
                   "*Open your inventory.\n"
                   "*{action|Construct} some {item|main:brick}.\n"
                   "@manualConstruct|main:brick|4|main:clay|1\n",
                   {{ID, 0}});
    addAchievement(1, Icon::ofBlock("main:grindingBowl"), Icon::ofBlock("main:grindingBowl"), "Make a grinding bowl",
                   "*{action|Construct} a {block|main:grindingBowl}.\n"
                   "@constructTable|main:grindingBowl|1|main:clay|8|main:ironIngot|3\n",
                   {{"main:MetalWorking", 0}, {ID, 0}});
    // An itemProc line runs the other way round from a construct line: machine, input, amount,
    // then output, amount. Swapping the pairs would turn the recipe backwards.
    addAchievement(5, Icon::material("greenDye"), Icon::material("greenDye"), "Make green dye",
                   "*Grind a cactus in the {machine|main:grindingBowl}.\n"
                   "@itemProc|main:grindingBowl|main:cactusLog|1|main:greenDye|1\n",
                   {{ID, 1}, {"main:Carpentry", 12}});
    addAchievement(6, Icon::ofBlock("main:rubberLog"), Icon::material("rubberTreeSap"), "Extract rubber tree sap",
                   "*Grind a rubber log in the {machine|main:grindingBowl}.\n"
                   "@itemProc|main:grindingBowl|main:rubberLog|1|main:rubberTreeSap|1\n",
                   {{ID, 1}});
    addAchievement(7, Icon::material("rubberTreeSap"), Icon::material("rubber"), "Make rubber",
                   "*Heat the sap in a {machine|main:stonePot}.\n"
                   "@itemProc|main:stonePot|main:rubberTreeSap|1|main:rubber|1\n",
                   {{ID, 6}});
    addAchievement(2, Icon::ofBlock("main:sand"), Icon::ofBlock("main:sand"), "Collect sand",
                   "*Find {block|main:sand} on a beach or in a desert and dig it.\n",
                   {});
    // Joins two branches, the stone pot from the Bronze age and the sand from number 2.
    addAchievement(3, Icon::ofBlock("main:glass"), Icon::ofBlock("main:glass"), "Make glass",
                   "*Melt sand in a {machine|main:stonePot}.\n"
                   "@itemProc|main:stonePot|main:sand|1|main:glass|1\n",
                   {{"main:BronzeAge", 1}, {ID, 2}});
}
