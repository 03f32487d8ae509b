/*
 * Covers electricity from the first wire to generators, storage, lamps and multi-block machines.
 * Early parts are made at the construction table from common metals; the engineering table, number
 * 8, then opens much of the rest, here and in other milestones. Machines usually take two
 * achievements, one for making the block and one for building or running it, with the second
 * linked to the first. The numbers don't follow the order of the calls (22 comes first, 14 and 15
 * before 9), so a new achievement needs a number not yet used anywhere in this constructor.
 */
#include "progression/ElectronicsMilestone.h"


ElectronicsMilestone::ElectronicsMilestone() : Milestone(Icon::material("battery"), Icon::material("chargedBattery"), "Electronics") {
    addAchievement(22, Icon::material("screwdriver"), Icon::material("screwdriver"), "Make a screwdriver",
                   "*Open your inventory.\n"
                   "*{action|Construct} a {item|main:screwdriver}.\n"
                   "@manualConstruct|main:screwdriver|1|main:stick|3|main:ironIngot|2\n",
                   {{"main:MetalWorking", 0}});
    // One craft turns 3 copper ingots into 16 wires. Recipes further down count single wires, so
    // their copper cost is small: a coil's 3 wires use less than one ingot.
    addAchievement(0, Icon::ofBlock("main:copperWire"), Icon::ofBlock("main:copperWire"), "Make copper wire",
                   "*{action|Construct} some {block|main:copperWire}.\n"
                   "@constructTable|main:copperWire|16|main:copperIngot|3\n",
                   {{"main:BronzeAge", 3}});
    // Yields 3 casings from 3 tin ingots and 1 iron ingot. The hollow cubes of the chemical
    // reactor and the electric furnace need them in large numbers.
    addAchievement(1, Icon::ofBlock("main:tinCasing"), Icon::ofBlock("main:tinCasing"), "Make tin casing",
                   "*{action|Construct} some {block|main:tinCasing}.\n"
                   "@constructTable|main:tinCasing|3|main:tinIngot|3|main:ironIngot|1\n",
                   {{"main:MetalWorking", 0}});
    // The icons change from the empty to the charged battery, as they do for the milestone itself
    // and for number 4. The wire is linked directly, the other needs through $JOIN number 2.
    addAchievement(2, Icon::material("battery"), Icon::material("chargedBattery"), "Make a battery",
                   "*{action|Construct} a {item|main:battery}.\n"
                   "@constructTable|main:battery|1|main:tinIngot|6|main:copperWire|2|main:nickelIngot|1|main:ironIngot|1\n",
                   {{ID, 0}, {"$JOIN", 2}});
    // Four links, one for each part that has its own achievement: battery, brick, glass and the
    // fluid pipe from Hydraulics. At 4 bricks for 1 clay, the 32 bricks take 8 clay.
    addAchievement(3, Icon::material("steamGeneratorTodo"), Icon::material("steamGeneratorDone"), "Steam generator",
                   "*{action|Construct} a {block|main:steamGenerator}.\n"
                   "@constructTable|main:steamGenerator|1|main:brick|32|main:ironIngot|4|main:battery|1|main:glass|3|main:copperWire|2|main:fluidPipe|2\n"
                   "*Feed it water and fuel to make energy.\n",
                   {{ID, 2}, {"main:BrickByBrick", 4}, {"main:BrickByBrick", 3}, {"main:Hydraulics", 0}});
    // Follows the generator and not the battery, since charging needs a running machine. The
    // battery is already implied, as the generator itself contains one.
    addAchievement(4, Icon::material("battery"), Icon::material("chargedBattery"), "Charge a battery",
                   "*Put a {item|main:battery} into the {rechargeSlot} of a running {machine|main:steamGenerator}.\n"
                   "*Wait until it is charged.",
                   {{ID, 3}});
    addAchievement(5, Icon::material("coil"), Icon::material("coil"), "Make a coil",
                   "*{action|Construct} a {item|main:coil}.\n"
                   "@constructTable|main:coil|1|main:ironIngot|1|main:copperWire|3\n",
                   {{"main:MetalWorking", 0}, {ID, 0}});
    // Makes just the block that goes into the wall; the machine around it is the next achievement.
    // One tin casing is used up in the recipe, on top of those in the cube.
    addAchievement(6, Icon::ofBlock("main:tinCasing"), Icon::ofBlock("main:chemicalReactor"), "Make the chemical reactor block",
                   "*{action|Construct} a {block|main:chemicalReactor}.\n"
                   "@constructTable|main:chemicalReactor|1|main:tinCasing|1|main:glass|3\n",
                   {{ID, 1}, {"main:BrickByBrick", 3}});
    // A hollow 5x5x5 cube has 125 - 27 = 98 blocks. With one wall block swapped for the reactor,
    // 97 casings remain, which takes 33 crafts of 3.
    addAchievement(7, Icon::material("chemicalReactorTodo"), Icon::material("chemicalReactorDone"), "Build a chemical reactor",
                   "*Build a hollow {menu|5x5x5} cube of {block|main:tinCasing}.\n"
                   "*Break the middle block of one wall.\n"
                   "*Place the {block|main:chemicalReactor} in the hole.\n",
                   {{ID, 6}});
    // A hub: casing, furnace, accumulator and lamp link to it here, and paper, the jetpack and the
    // electric drill do so from other milestones. Renumbering it would break links in four
    // constructors.
    addAchievement(8, Icon::ofBlock("main:engineeringTable"), Icon::ofBlock("main:engineeringTable"), "Engineering table",
                   "*{action|Construct} an {block|main:engineeringTable}.\n"
                   "@constructTable|main:engineeringTable|1|main:silverIngot|2|main:steelIngot|6|main:battery|1|main:copperWire|3\n"
                   "*Power it with a battery in the {rechargeSlot} or through {block|main:copperWire} on its {icon|electricInputIcon} side.\n",
                   {{"main:MetalWorking", 6}});
    // Linked to metal working number 11 alone, with no direct link to the engineering table the
    // text tells the player to open.
    addAchievement(14, Icon::ofBlock("main:solarPanel"), Icon::ofBlock("main:solarPanel"), "Make a solar panel",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:solarPanel|1|main:steelIngot|8|main:siliconSheet|4|main:copperIngot|1|main:glass|1\n"
                   "*{action|Construct} a {block|main:solarPanel}.",
                   {{"main:MetalWorking", 11}});
    // Placing and wiring the panel isn't enough: power has to be drawn from it, so something must
    // use or store that power.
    addAchievement(15, Icon::ofBlock("main:solarPanel"), Icon::ofBlock("main:solarPanel"), "Generate solar energy",
                   "*Place the {block|main:solarPanel} in the sun.\n"
                   "*Connect {block|main:copperWire} to its {icon|electricOutputIcon} side.\n"
                   "*The achievement comes when power is drained from the solar panel.\n",
                   {{ID, 14}});
    // Takes 3 steel ingots and 1 nickel ingot for 3 casings. The mining rig block in Digging
    // Deeper links to this number.
    addAchievement(9, Icon::ofBlock("main:steelCasing"), Icon::ofBlock("main:steelCasing"), "Make steel casing",
                   "*{action|Construct} some {block|main:steelCasing}.\n"
                   "@constructTable|main:steelCasing|3|main:steelIngot|3|main:nickelIngot|1\n",
                   {{ID, 8}});
    addAchievement(10, Icon::ofBlock("main:steelCasing"), Icon::ofBlock("main:macerator"), "Make a macerator block",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:macerator|1|main:steelCasing|1|main:battery|1|main:goldIngot|4|main:leadIngot|2\n",
                   {{ID, 9}, {"main:MetalWorking", 9}, {"main:MetalWorking", 8}});
    // A hollow 3x3x3 cube has 27 - 1 = 26 blocks. With the macerator in one wall, 25 steel casings
    // remain, or 9 crafts of 3.
    addAchievement(11, Icon::ofBlock("main:macerator"), Icon::material("maceratorDone"), "Build a macerator",
                   "*Build a hollow {menu|3x3x3} cube of {block|main:steelCasing}.\n"
                   "*Break the middle block of one wall.\n"
                   "*Place the {block|main:macerator} in the hole.\n",
                   {{ID, 10}});
    // The 20 coils are the main cost: 20 iron ingots and 60 wires. Four wire crafts give 64, so
    // that is 12 copper ingots.
    addAchievement(12, Icon::ofBlock("main:tinCasing"), Icon::ofBlock("main:electricFurnace"), "Make an electric furnace block",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:electricFurnace|1|main:tinCasing|1|main:glass|4|main:battery|1|main:coil|20\n",
                   {{ID, 8}});
    // The same shape as the macerator with 25 casings, but of tin instead of steel.
    addAchievement(13, Icon::ofBlock("main:electricFurnace"), Icon::material("electricFurnaceDone"), "Build an electric furnace",
                   "*Build a hollow {menu|3x3x3} cube of {block|main:tinCasing}.\n"
                   "*Break the middle block of one wall.\n"
                   "*Place the {block|main:electricFurnace} in the hole.\n",
                   {{ID, 12}});
    // The coil is linked as number 5, which already stands behind copper wire, so the wire needs
    // no link of its own.
    addAchievement(16, Icon::ofBlock("main:dynamo"), Icon::ofBlock("main:dynamo"), "Make a dynamo",
                   "*{action|Construct} a {block|main:dynamo}.\n"
                   "@constructTable|main:dynamo|1|main:tinIngot|6|main:nickelIngot|1|main:coil|1\n",
                   {{ID, 5}, {"main:MetalWorking", 4}});
    // As with the solar panel, the achievement waits for power to be drained, so a dynamo turning
    // with nothing connected doesn't earn it.
    addAchievement(17, Icon::ofBlock("main:dynamo"), Icon::ofBlock("main:dynamo"), "Generate energy from a dynamo",
                   "*Turn the {block|main:dynamo} and connect {block|main:copperWire} to its {icon|electricOutputIcon} side.\n"
                   "*The achievement comes when power is drained from the dynamo.\n",
                   {{ID, 16}});
    // The 3 batteries add 18 tin ingots and 6 wires to the 6 bronze ingots and 2 wires listed.
    addAchievement(18, Icon::ofBlock("main:accumulator"), Icon::ofBlock("main:accumulator"), "Make an accumulator",
                   "*{action|Construct} an {block|main:accumulator}.\n"
                   "@constructTable|main:accumulator|1|main:bronzeIngot|6|main:battery|3|main:copperWire|2\n",
                   {{ID, 8}});
    // The two ways of charging are alternatives, split by a plain OR line without the leading star
    // of a step. A partial charge doesn't count.
    addAchievement(19, Icon::ofBlock("main:accumulator"), Icon::ofBlock("main:accumulator"), "Fully charge an accumulator",
                   "*Place a charged battery in the accumulator's {inputSlot}.\n"
                   "OR\n"
                   "*Connect {block|main:copperWire} to its {icon|electricInputIcon} side.\n"
                   "*The achievement comes when the accumulator is fully charged.\n",
                   {{ID, 18}});
    // Also leads out of this milestone: the laser in Digging Deeper links here because it takes
    // one lamp.
    addAchievement(20, Icon::ofBlock("main:electricLamp"), Icon::ofBlock("main:electricLamp"), "Make an electric lamp",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:electricLamp|1|main:glass|6|main:ironIngot|1|main:copperWire|1\n",
                   {{ID, 8}});
    addAchievement(21, Icon::ofBlock("main:electricLamp"), Icon::ofBlock("main:electricLamp"), "Let there be artificial light",
                   "*Place the {block|main:electricLamp} and power it through {block|main:copperWire}.\n",
                   {{ID, 20}});
    // Linked to making the lamp and not to lighting it, so numbers 21 and 23 can be earned in
    // either order.
    addAchievement(23, Icon::ofBlock("main:electricLamp"), Icon::ofBlock("main:electricLamp"), "Light it up in colors",
                   "*Right-click the {block|main:electricLamp} with the {item|main:screwdriver} to change its colour.\n",
                   {{ID, 20}, {"$JOIN", 4}});
}
