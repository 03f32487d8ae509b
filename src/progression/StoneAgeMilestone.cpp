/*
 * Defines four achievements that lead from a pebble and a stick through the chisel to stone. The
 * last argument of each lists milestone and index pairs, and is empty where a step builds on none.
 * PlayerTriggerRegistry files the pebble, the stick and stone under indexes 0, 1 and 3, so both
 * places change together.
 */
#include "progression/StoneAgeMilestone.h"


StoneAgeMilestone::StoneAgeMilestone() : Milestone(Icon::material("stoneAgeIcon"), Icon::material("stoneAgeIcon"), "Stone Age") {
    addAchievement(0, Icon::material("pebble"), Icon::material("pebble"), "Collect a pebble",
                   "*Find a {block|main:pebble} on grassy land.\n"
                   "*Click and hold it to pick it up.\n",
                   {});
    addAchievement(1, Icon::material("stick"), Icon::material("stick"), "Collect a stick",
                   "*Sticks sometimes fall out of {block|main:leaves}.\n"
                   "*Click and hold leaves to break them.\n",
                   {});
    // Both pairs point back into this milestone: 0 is the pebble and 1 the stick, the chisel's two
    // ingredients.
    addAchievement(2, Icon::material("chisel"), Icon::material("chisel"), "Construct the chisel",
                   "*Open your inventory.\n"
                   "*{action|Construct} the {item|main:chisel}.\n"
                   "@manualConstruct|main:chisel|1|main:stick|4|main:pebble|1\n",
                   {{ID, 0}, {ID, 1}});
    addAchievement(3, Icon::material("stoneAgeIcon"), Icon::material("stoneAgeIcon"), "Collect stone",
                   "*Find {block|main:stone} in a cave.\n"
                   "*Select the {item|main:chisel} in the sidebar with the mouse wheel.\n"
                   "*Click and hold the stone to dig it.\n",
                   {{ID, 2}});
}
