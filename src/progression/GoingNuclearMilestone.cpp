/*
 * Declares the uranium steps as a small graph. The centrifuge (1), the tempered glass (2) and the
 * lead casing with the refinery block (3, then 4) are separate branches that meet in index 5.
 * Mining uranium (0) stands apart: no achievement of this milestone builds on it.
 */
#include "progression/GoingNuclearMilestone.h"


GoingNuclearMilestone::GoingNuclearMilestone() : Milestone(Icon::ofBlock("main:uraniumOreMantle"), Icon::material("uraniumFissionCell"), "Going Nuclear") {
    // An @itemProc row names the machine, then the input and its count, then the output and its
    // count: here one ore gives two uranium dust.
    addAchievement(0, Icon::ofBlock("main:uraniumOreMantle"), Icon::material("uraniumDust"), "Mine uranium",
                   "*Mine {block|main:uraniumOreMantle} with an {item|main:electricDrill} below the {block|main:ringwoodite} layer.\n"
                   "*Grind it in a {machine|main:macerator} into uranium dust.\n"
                   "@itemProc|main:macerator|main:uraniumOreMantle|1|main:uraniumDust|2",
                   {{"main:DiggingDeeper", 3}, {"main:Electronics", 11}});
    addAchievement(1, Icon::ofBlock("main:centrifuge"), Icon::ofBlock("main:centrifuge"), "Make a centrifuge",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:centrifuge|1|main:steelIngot|16|main:steelCasing|1",
                   {{"main:Electronics", 9}});
    addAchievement(2, Icon::ofBlock("main:glass"), Icon::ofBlock("main:temperedGlass"), "Temper glass",
                   "*Put {block|main:glass} into a {machine|main:chemicalReactor}.\n"
                   "*Heat the reactor up to 925 K / 652 °C / 1200 °F or higher ({item|main:coil|4}).\n"
                   "@itemProc|main:chemicalReactor|main:glass|3|main:temperedGlass|1\n"
                   "*Wait about 5 seconds for {block|main:temperedGlass} to come out, and pick it up.",
                   {{"main:Electronics", 7}});
    addAchievement(3, Icon::ofBlock("main:leadCasing"), Icon::ofBlock("main:leadCasing"), "Make lead casing",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:leadCasing|3|main:leadIngot|3|main:silverIngot|1\n",
                   {{"main:MetalWorking", 8}, {"main:Electronics", 8}});
    // Coils and the battery need no edge of their own: 3 leads through MetalWorking 8 and 7 to 5,
    // the steel step, which already uses both.
    addAchievement(4, Icon::ofBlock("main:uraniumRefinery"), Icon::ofBlock("main:uraniumRefinery"), "Construct the uranium refinery block",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:uraniumRefinery|1|main:coil|8|main:nickelIngot|16|main:battery|1|main:leadCasing|1",
                   {{ID, 3}});
    // Index 3 is left out although the casing is built from it, because 4 already leads there.
    // Adding {ID, 3} would make detectRedundantEdges log an error.
    addAchievement(5, Icon::ofBlock("main:uraniumRefinery"), Icon::ofBlock("main:uraniumRefinery"), "Build the uranium refinery",
                   "*Build the refinery's casing of {block|main:leadCasing} and {block|main:temperedGlass}.\n"
                   "*Place the {block|main:uraniumRefinery} in it.\n",
                   {{ID, 4}, {ID, 2}, {ID, 1}});
}
