/*
 * Declares the steps from the first conveyor belt to the machines built from belts, motors and
 * claws. Index 0 (belt) and index 5 (claws) are the roots within this milestone, and the later
 * machines combine what grows from them. Two of those machines share a set of prerequisites that
 * is kept in a join node, so the graph leaves this milestone for "$JOIN" and comes back to 0 and
 * 5.
 */
#include "progression/IndustrialRevolutionMilestone.h"


// Index 12 is added between 9 and 10, which shows the block placer next to the item deployer
// without renumbering the others. Indices 0 to 12 give the mask 8191.
IndustrialRevolutionMilestone::IndustrialRevolutionMilestone() : Milestone(Icon::ofBlock("main:conveyorBelt"), Icon::ofBlock("main:beltMotor"), "Industrial Revolution") {
    // An @engTable row starts with the product and its count, followed by the ingredients: one
    // plank, three steel ingots and four rubber make 16 belts.
    addAchievement(0, Icon::ofBlock("main:conveyorBelt"), Icon::ofBlock("main:conveyorBelt"), "Construct a conveyor belt",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:conveyorBelt|16|main:planks|1|main:steelIngot|3|main:rubber|4\n",
                   {{"main:BrickByBrick", 7}, {"main:Electronics", 8}});
    // Nudging (1) and placing an item (2) both hang on 0 alone, so a player can do them in either
    // order.
    addAchievement(1, Icon::ofBlock("main:conveyorBelt"), Icon::ofBlock("main:conveyorBelt"), "Nudge a conveyor belt",
                   "*Right-click the wheels of a {block|main:conveyorBelt} to nudge it by hand.",
                   {{ID, 0}});
    addAchievement(2, Icon::ofBlock("main:conveyorBelt"), Icon::ofBlock("main:conveyorBelt"), "Place an item on a conveyor belt.",
                   "*Right-click the top of a belt while holding an item to place the item on it.\n",
                   {{ID, 0}});
    addAchievement(3, Icon::ofBlock("main:conveyorBelt"), Icon::ofBlock("main:beltMotor"), "Construct a belt motor",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:beltMotor|1|main:conveyorBelt|1|main:nickelIngot|2|main:coil|1|main:battery|1\n",
                   {{ID, 0}});
    addAchievement(4, Icon::ofBlock("main:beltMotor"), Icon::ofBlock("main:beltMotor"), "Power a conveyor belt",
                   "*Connect the bottom of the {block|main:beltMotor} by {block|main:copperWire} to a power source.",
                   {{ID, 3}});
    addAchievement(5, Icon::material("steelClaws"), Icon::material("steelClaws"), "Construct steel claws",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:steelClaws|1|main:steelIngot|3\n",
                   {{"main:Electronics", 8}});
    // The motor (3) and the claws (5) are both ingredients. Index 0 is not listed, since 3 already
    // leads to it.
    addAchievement(6, Icon::ofBlock("main:itemExtractor"), Icon::ofBlock("main:itemExtractor"), "Construct an item extractor",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:itemExtractor|1|main:beltMotor|1|main:steelClaws|1|main:tinCasing|1\n",
                   {{ID, 3}, {ID, 5}});
    // From here 6, 7 and 8 form a chain: build the extractor, attach it, then run it.
    addAchievement(7, Icon::ofBlock("main:itemExtractor"), Icon::ofBlock("main:itemExtractor"), "Attach an item extractor",
                   "*Attach the {block|main:itemExtractor} to a machine with an inventory, such as a {machine|main:crate}, a {machine|main:macerator} or an {machine|main:electricFurnace}.",
                   {{ID, 6}});
    addAchievement(8, Icon::ofBlock("main:itemExtractor"), Icon::ofBlock("main:itemExtractor"), "Extract items with an item extractor",
                   "*Power the extractor and switch it on.\n"
                   "*It pulls items out of the machine onto a {block|main:conveyorBelt}.",
                   {{ID, 7}});
    // Join node 3 stands for belt (0), claws (5) and Electronics 9. The literal must equal
    // JoinMilestone::ID, because an unknown id ends the process when the edge is looked up.
    // JoinMilestone is registered after this milestone, which works because nothing is looked up
    // during construction.
    addAchievement(9, Icon::ofBlock("main:itemDeployer"), Icon::ofBlock("main:itemDeployer"), "Construct an item deployer",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:itemDeployer|1|main:conveyorBelt|1|main:steelCasing|1|main:copperWire|1|main:steelClaws|1",
                   {{"$JOIN", 3}});
    addAchievement(12, Icon::ofBlock("main:blockPlacer"), Icon::ofBlock("main:blockPlacer"), "Construct a block placer",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:blockPlacer|1|main:conveyorBelt|1|main:steelCasing|1|main:steelClaws|1",
                   {{"$JOIN", 3}});
    // Does not use the join node, since it needs the motor (3) and no claws.
    addAchievement(10, Icon::ofBlock("main:blockBreaker"), Icon::ofBlock("main:blockBreaker"), "Construct a block breaker",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:blockBreaker|1|main:beltMotor|1|main:steelCasing|1|main:coil|1|main:diamond|8\n",
                   {{ID, 3}, {"main:Electronics", 9}, {"main:DiggingDeeper", 0}});
    // Uses up a block breaker, so everything that 10 requires carries over; only the silicon sheet
    // (MetalWorking 11) is new.
    addAchievement(11, Icon::ofBlock("main:harvester"), Icon::ofBlock("main:harvester"), "Construct a harvester",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:harvester|1|main:blockBreaker|1|main:siliconSheet|1",
                   {{ID, 10}, {"main:MetalWorking", 11}});
}
