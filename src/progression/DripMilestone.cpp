/*
 * Gathers the mushroom blocks from the block registry into two texts, then registers achievements
 * from the first mushroom to a fuelled jetpack. The texts are built once, in the constructor, so
 * the mushroom blocks have to be registered before this object is made; later ones don't appear.
 * The jetpack is a branch of its own, fed by Electronics and metal working instead of leather.
 */
#include "progression/DripMilestone.h"

#include <sstream>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "core/Log.h"

DripMilestone::DripMilestone() : Milestone(Icon::ofBlock("main:agaricMushroom"), Icon::ofBlock("main:agaricMushroom"), "Drip") {
    // The mushroom blocks registered now, once as bullets and once as recipes.
    std::ostringstream mushrooms;
    blockRegistry.forEachBlock([&](Block& block) {
        // A block whose getName() gives main:agaricMushroom adds the line
        // "*{block|main:agaricMushroom}". With no match the stream stays empty and the list is
        // left out of the text.
        if (block.isSuffixed("Mushroom")) mushrooms << "*{block|" << block.getName() << "}\n";
    });
    std::string findText = formatString("*Find one of the mushrooms on the floor of a forest:\n$+"
                                        "*Click and hold it to dig it.\n*Approach the mushroom to collect it.\n",
                                        mushrooms.str());
    // Empties the stream for the second list; without it the bullets would show up again among the
    // recipes. findText already holds its own string by now.
    mushrooms.str("");
    // Resets only the state flags. It doesn't remove text, so it can't replace the str("") call.
    mushrooms.clear();
    // Writes one recipe per mushroom block, 16 of that block for 1 leather, so no recipe mixes
    // kinds.
    blockRegistry.forEachBlock([&](Block& block) {
        if (block.isSuffixed("Mushroom"))
            mushrooms << "@manualConstruct|main:mushroomLeather|1|" << block.getName() << "|16\n";
    });
    std::string leatherText = formatString("*Collect 16 mushrooms of the same type.\n*Open your inventory.\n"
                                           "*Find {item|main:mushroomLeather} in the {menu|Construction} panel.\n"
                                           "*Click on {action|>>} to make it.\n$+",
                                           mushrooms.str());
    addAchievement(0, Icon::ofBlock("main:agaricMushroom"), Icon::ofBlock("main:agaricMushroom"), "Collect a mushroom",
                   findText,
                   {});
    addAchievement(1, Icon::material("mushroomLeather"), Icon::material("mushroomLeather"), "Make mushroom leather",
                   leatherText,
                   {{ID, 0}});
    // The 16 leather come to 256 mushrooms, at 16 for each leather. Shoes and backpack share $JOIN
    // number 0.
    addAchievement(2, Icon::material("runningShoes"), Icon::material("runningShoes"), "Running shoes",
                   "*{action|Construct} {item|main:runningShoes}.\n"
                   "@constructTable|main:runningShoes|1|main:mushroomLeather|16|main:rubber|4\n"
                   "*Place them in an {equipmentSlot} to equip them.\n"
                   "*You sprint faster until they wear out.\n",
                   {{"$JOIN", 0}});
    addAchievement(3, Icon::material("backpack"), Icon::material("backpack"), "Backpacks",
                   "*{action|Construct} a {item|main:backpack}.\n"
                   "@constructTable|main:backpack|1|main:mushroomLeather|16|main:rubber|8\n"
                   "*Place it in an {equipmentSlot} to equip it.\n"
                   "*Its item slots now show in your inventory.\n",
                   {{"$JOIN", 0}});
    // At 1 iron ingot and 3 wires a coil, the 16 coils alone take 16 iron ingots and 48 copper
    // wires.
    addAchievement(4, Icon::material("jetpack"), Icon::material("jetpack"), "Construct the jetpack",
                   "*Open the {machine|main:engineeringTable}.\n"
                   "@engTable|main:jetpack|1|main:coil|16|main:goldIngot|4|main:steelIngot|16\n",
                   {{"main:Electronics", 8}, {"main:MetalWorking", 9}});
    addAchievement(5, Icon::material("jetpack"), Icon::material("jetpack"), "Fuel and equip a jetpack",
                   "*Fill the jetpack with petrol in the {petrolSlot} of a {machine|main:combustionGenerator} or {machine|main:steelBarrel}.\n"
                   "*Place it in an {equipmentSlot}.\n"
                   "*Hold the jump key while in the air to fly.\n",
                   {{ID, 4}});
}
