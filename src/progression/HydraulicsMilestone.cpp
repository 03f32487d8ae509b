/*
 * Declares the fluid handling steps in three groups: capsules that build on tin, barrels that are
 * upgraded one from another, and pipes that lead to the pump and the dispenser. Other milestones
 * refer to these achievements by number, for instance Fossil Fuels to 0 and 1, so an index must
 * keep its meaning even when the calls are reordered.
 */
#include "progression/HydraulicsMilestone.h"


// The calls run 1, 2, 3, 0, 4, 7, 8, 5, 6, 9, 10, which is the order shown to the player. The
// indices 0 to 10 leave no gap and give the mask 2047.
HydraulicsMilestone::HydraulicsMilestone() : Milestone(Icon::material("capsuleSmallTin"), Icon::material("capsuleLargeTin"), "Hydraulics") {
    addAchievement(1, Icon::material("capsuleSmallTin"), Icon::material("capsuleSmallTin"), "Make a small tin capsule",
                   "*{action|Construct} a {item|main:capsuleSmallTin}.\n"
                   "@constructTable|main:capsuleSmallTin|1|main:tinIngot|8\n",
                   {{"main:BronzeAge", 2}});
    // Uses up a small capsule, so a large one costs 8 + 24 = 32 tin ingots in all.
    addAchievement(2, Icon::material("capsuleLargeTin"), Icon::material("capsuleLargeTin"), "Make a large tin capsule",
                   "*{action|Construct} a {item|main:capsuleLargeTin}.\n"
                   "@constructTable|main:capsuleLargeTin|1|main:capsuleSmallTin|1|main:tinIngot|24\n",
                   {{ID, 1}});
    // Needs only the small capsule, since either size can be filled.
    addAchievement(3, Icon::material("capsuleLargeTin"), Icon::material("capsuleLargeTin"), "Collect water",
                   "*Select a capsule in the sidebar.\n"
                   "*Right-click water to fill it.\n",
                   {{ID, 1}});
    addAchievement(0, Icon::ofBlock("main:fluidPipe"), Icon::ofBlock("main:fluidPipe"), "Make fluid pipes",
                   "*{action|Construct} some {block|main:fluidPipe}.\n"
                   "@constructTable|main:fluidPipe|16|main:ironIngot|3\n",
                   {{"main:MetalWorking", 0}});
    addAchievement(4, Icon::ofBlock("main:woodenBarrel"), Icon::ofBlock("main:woodenBarrel"), "Make a wooden barrel",
                   "*{action|Construct} a {block|main:woodenBarrel}.\n"
                   "@constructTable|main:woodenBarrel|1|main:planks|12|main:ironIngot|2\n",
                   {{"main:MetalWorking", 0}});
    // Each barrel is an ingredient of the next, hence the chain 4, 7, 8. A lead barrel thus
    // contains 12 planks, 2 iron, 12 steel and 12 lead ingots.
    addAchievement(7, Icon::ofBlock("main:steelBarrel"), Icon::ofBlock("main:steelBarrel"), "Make a steel barrel",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:steelBarrel|1|main:woodenBarrel|1|main:steelIngot|12\n",
                   {{ID, 4}, {"main:Electronics", 8}});
    addAchievement(8, Icon::ofBlock("main:leadBarrel"), Icon::ofBlock("main:leadBarrel"), "Make a lead barrel",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:leadBarrel|1|main:steelBarrel|1|main:leadIngot|12\n",
                   {{ID, 7}, {"main:MetalWorking", 8}});
    addAchievement(5, Icon::ofBlock("main:pump"), Icon::ofBlock("main:pump"), "Make a pump",
                   "*{action|Construct} a {block|main:pump}.\n"
                   "@constructTable|main:pump|1|main:fluidPipe|1|main:tinIngot|6|main:ironIngot|2|main:copperWire|3\n",
                   {{ID, 0}, {"main:Electronics", 0}});
    // Pipes are already assured through 5, which depends on 0. The barrel is just an alternative
    // and so is no prerequisite.
    addAchievement(6, Icon::ofBlock("main:pump"), Icon::ofBlock("main:pump"), "Pump manually",
                   "*Place the {block|main:pump} with its {icon|fluidInputIcon} side in water.\n"
                   "*Connect a pipe or a barrel to its {icon|fluidOutputIcon} side.\n"
                   "*Open the pump.\n"
                   "*Click the {action|Pump Manually} button. If water is moved, you'll get this achievement.",
                   {{ID, 5}});
    // The iron needs no edge, because 0 itself depends on MetalWorking 0, the iron step.
    addAchievement(9, Icon::ofBlock("main:fluidDispenser"), Icon::ofBlock("main:fluidDispenser"), "Construct a fluid dispenser",
                   "*{action|Construct} a {block|main:fluidDispenser}.\n"
                   "@constructTable|main:fluidDispenser|1|main:ironIngot|12|main:fluidPipe|1",
                   {{ID, 0}});
    // Both 9 and 5 lead to 0, which is no redundancy: an edge is redundant only if one listed
    // prerequisite is reached through another, and neither 9 nor 5 leads to the other.
    addAchievement(10, Icon::ofBlock("main:fluidDispenser"), Icon::ofBlock("main:fluidDispenser"), "Dispense some fluid",
                   "*Pump fluid into the dispenser's {icon|fluidInputIcon} side.\n"
                   "*It pours the fluid out in front of it.\n",
                   {{ID, 9}, {ID, 5}});
}
