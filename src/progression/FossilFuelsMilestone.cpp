/*
 * Fills one milestone with the steps from crude oil to combustion power. Each addAchievement call
 * gives a bit index, two icons, a title, a description and the prerequisites as (milestone id,
 * index) pairs. Those pairs are only stored here and are looked up when the graph is walked, so
 * the milestones they name need not be registered yet. The blocks must be, since Icon::ofBlock
 * looks them up at once.
 */
#include "progression/FossilFuelsMilestone.h"


// Call order is display order, so index 1 is shown before index 0. Indices 0 to 5 set the mask to
// 63.
FossilFuelsMilestone::FossilFuelsMilestone() : Milestone(Icon::ofBlock("main:combustionGenerator"), Icon::ofBlock("main:combustionGenerator"), "Fossil Fuels") {
    addAchievement(1, Icon::material("capsuleLargeTin"), Icon::material("capsuleLargeTin"), "Collect crude oil",
                   "*Crude oil is found in deposits in deserts.\n"
                   "*Right-click it with a capsule to collect it.\n",
                   {{"main:Hydraulics", 1}});
    addAchievement(0, Icon::ofBlock("main:oilRefinery"), Icon::ofBlock("main:oilRefinery"), "Oil refinery",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:oilRefinery|1|main:steelIngot|6|main:fluidPipe|8|main:coil|10|main:copperWire|1|main:battery|1|main:glass|2\n",
                   {{"main:Hydraulics", 0}, {"main:Electronics", 8}});
    // Index 1 is no prerequisite, because pumping from a deposit needs no capsule.
    addAchievement(2, Icon::material("capsuleLargeTin"), Icon::material("capsuleLargeTin"), "Load oil into the refinery",
                   "*Load crude oil from a capsule into the refinery's {oilSlot}.\n"
                   "#OR\n"
                   "*Pump crude oil from a deposit into the refinery's {icon|fluidInputIcon} side.\n",
                   {{ID, 0}});
    addAchievement(3, Icon::ofBlock("main:oilRefinery"), Icon::ofBlock("main:oilRefinery"), "Refine crude oil",
                   "*Switch the refinery on and power it.\n"
                   "*It produces petrol; take it out through the {petrolSlot} or pump it from its {icon|fluidOutputIcon} side.",
                   {{ID, 2}});
    // MetalWorking 9 covers the gold and Hydraulics 0 the fluid pipes.
    addAchievement(4, Icon::ofBlock("main:combustionGenerator"), Icon::ofBlock("main:combustionGenerator"), "Combustion generator",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:combustionGenerator|1|main:steelIngot|6|main:goldIngot|4|main:battery|1|main:glass|3|main:copperWire|2|main:fluidPipe|2\n",
                   {{"main:Electronics", 8}, {"main:MetalWorking", 9}, {"main:Hydraulics", 0}});
    // Joins both branches: the generator from 4 and the petrol from 3.
    addAchievement(5, Icon::ofBlock("main:combustionGenerator"), Icon::ofBlock("main:combustionGenerator"), "Generate energy with combustion",
                   "*Load petrol into the generator through its {petrolSlot}, or pump it into its {icon|fluidInputIcon} side (the top).\n"
                   "*Connect {block|main:copperWire} to its {icon|electricOutputIcon} side.",
                   {{ID, 4}, {ID, 3}});
}
