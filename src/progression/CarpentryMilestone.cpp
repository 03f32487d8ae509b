/*
 * Starts at the basic axe, which follows a Stone age achievement, and leads through wood to the
 * construction table, where several other milestones join. The later axes don't follow one
 * another: their links go to the milestone that supplies the metal or gem, so they open up as
 * those advance. Carpentry and Brick by Brick link to each other in both directions, which works
 * without a loop because the links are between single achievements, not whole milestones.
 */
#include "progression/CarpentryMilestone.h"

#include "core/ChatColor.h"
#include "core/Log.h"

CarpentryMilestone::CarpentryMilestone() : Milestone(Icon::material("basicAxe"), Icon::material("basicAxe"), "Carpentry") {
    // "logs" in orange, the rest in white again.
    const std::string orange = ChatColor::code(glm::vec3(1, 0.7f, 0));
    // Needed after the coloured word, or the text that follows would keep the orange. Both codes
    // are made once and used in the two texts that mention logs.
    const std::string white = ChatColor::code(glm::vec3(1, 1, 1));
    addAchievement(0, Icon::material("basicAxe"), Icon::material("basicAxe"), "Construct the basic axe",
                   "*Open your inventory.\n"
                   "*{action|Construct} the {item|main:basicAxe}.\n"
                   "@manualConstruct|main:basicAxe|1|main:stone|1|main:stick|8\n",
                   {{"main:StoneAge", 3}});
    // The arguments fill the $+ marks from left to right, so orange has to come before white. A
    // text with another mark needs another argument in the matching place.
    addAchievement(1, Icon::material("treeIcon"), Icon::material("treeIcon"), "Collect wood",
                   formatString("*Select the {item|main:basicAxe} in the side bar.\n*You will now be able to click and hold a tree.\n*Chop down the tree and collect the wood ($+logs$+).", orange, white),
                   {{ID, 0}});
    // Numbered 12 though it stands third. Green dye in Brick by Brick links to this number, so it
    // can't be renumbered to fit its place.
    addAchievement(12, Icon::ofBlock("main:cactusLog"), Icon::ofBlock("main:cactusLog"), "Collect a cactus",
                   "*Find a cactus in a desert.\n"
                   "*Select the {item|main:basicAxe} and collect a {block|main:cactusLog}.",
                   {{ID, 0}});
    // Two $+ marks again, around "logs". The 12 planks appear twice, once in the step that tells
    // the player how many to make and once in the recipe line, so a change to the cost has to be
    // made in both. The stone pickaxe and the stone pot in the Bronze age link to this number.
    addAchievement(2, Icon::ofBlock("main:constructTable"), Icon::ofBlock("main:constructTable"), "Construction table",
                   formatString("*You can {action|construct} {block|main:planks} from $+logs$+.\n*Make a total of {block|main:planks|12}.\n*{action|Construct} a {block|main:constructTable}.\n@manualConstruct|main:constructTable|1|main:planks|12\n*Select the {block|main:constructTable} in the sidebar.\n*Right-click on a block to place the table.\n*Right-click the placed construction table block to open it.\n*You'll now see more items you can construct.\n", orange, white),
                   {{ID, 1}});
    addAchievement(8, Icon::ofBlock("main:crate"), Icon::ofBlock("main:crate"), "The crate",
                   "*Open the {machine|main:constructTable}.\n"
                   "*{action|Construct} a {block|main:crate} to store your items.\n"
                   "@constructTable|main:crate|1|main:planks|6|main:stick|12\n",
                   {{ID, 2}});
    // Follows the grinding bowl rather than anything in this milestone, since the bowl is the
    // machine that does the work.
    addAchievement(7, Icon::material("woodPulp"), Icon::material("woodPulp"), "Make wood pulp",
                   "*Grind {block|main:planks} in a {machine|main:grindingBowl}.\n"
                   "@itemProc|main:grindingBowl|main:planks|1|main:woodPulp|1\n",
                   {{"main:BrickByBrick", 1}});
    addAchievement(3, Icon::material("stoneAxe"), Icon::material("stoneAxe"), "Construct the stone axe",
                   "*Open the {machine|main:constructTable}.\n"
                   "*{action|Construct} the {item|main:stoneAxe}.\n"
                   "@constructTable|main:stoneAxe|1|main:stone|3|main:stick|8\n",
                   {{ID, 2}});
    // Links to Bronze age number 5, the making of bronze, and not to the stone axe, so a player
    // can skip the earlier axe. The iron, steel and diamond axes follow the same pattern, with 3
    // of their own material and 8 sticks.
    addAchievement(4, Icon::material("bronzeAxe"), Icon::material("bronzeAxe"), "Construct the bronze axe",
                   "*{action|Construct} the {item|main:bronzeAxe}.\n"
                   "@constructTable|main:bronzeAxe|1|main:bronzeIngot|3|main:stick|8\n",
                   {{"main:BronzeAge", 5}});
    addAchievement(5, Icon::material("ironAxe"), Icon::material("ironAxe"), "Construct the iron axe",
                   "*{action|Construct} the {item|main:ironAxe}.\n"
                   "@constructTable|main:ironAxe|1|main:ironIngot|3|main:stick|8\n",
                   {{"main:MetalWorking", 0}});
    addAchievement(6, Icon::material("steelAxe"), Icon::material("steelAxe"), "Construct the steel axe",
                   "*{action|Construct} the {item|main:steelAxe}.\n"
                   "@constructTable|main:steelAxe|1|main:steelIngot|3|main:stick|8\n",
                   {{"main:MetalWorking", 5}});
    addAchievement(13, Icon::material("diamondAxe"), Icon::material("diamondAxe"), "Construct the diamond axe",
                   "*{action|Construct} the {item|main:diamondAxe}.\n"
                   "@constructTable|main:diamondAxe|1|main:diamond|3|main:stick|8\n",
                   {{"main:DiggingDeeper", 0}});
    // Follows the stone pot in the Bronze age, the machine that burns the planks.
    addAchievement(9, Icon::material("charcoal"), Icon::material("charcoal"), "Make charcoal",
                   "*Burn {block|main:planks} in a {machine|main:stonePot}.\n"
                   "@itemProc|main:stonePot|main:planks|1|main:charcoal|1\n",
                   {{"main:BronzeAge", 1}});
    // One craft gives 8 torches for 1 charcoal and 8 sticks, so 24 torches take 3 charcoal and 24
    // sticks.
    addAchievement(10, Icon::ofBlock("main:torch"), Icon::ofBlock("main:torch"), "Make torches",
                   "*Open your inventory.\n"
                   "*{action|Construct} some {block|main:torch}.\n"
                   "@manualConstruct|main:torch|8|main:charcoal|1|main:stick|8\n",
                   {{ID, 9}});
    // Joins the wood pulp with the engineering table, number 8 in Electronics. As 1 plank grinds
    // to 1 pulp, a sheet of paper costs 8 planks.
    addAchievement(11, Icon::material("paperSheet"), Icon::material("paperSheet"), "Make paper",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "*Set the paper recipe in the {icon|recipeBookIcon}{menu|Recipes} tab.\n"
                   "@engTable|main:paperSheet|1|main:woodPulp|8\n"
                   "*Power the table with a battery in the {rechargeSlot} or through {block|main:copperWire}.\n",
                   {{ID, 7}, {"main:Electronics", 8}});
}
