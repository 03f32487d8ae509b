// The encyclopedia's pages (encyclopedia/articles/<name>.enc), in the page
// markup of the document view: one page for each machine whose panel has a
// help tab. Numbers, slots and recipes are the machines' own; the asset
// generator test holds the recipe, processing and structure tags to the
// game's tables.
#include <string>
#include <utility>
#include <vector>

#include "AssetGen.h"
#include "AssetTree.h"

namespace {

// How a multi-block machine gets its energy, shared by the structure pages.
const std::string casingPower =
    "*Energy comes through the structure's electric input: right-click a casing block with the "
    "{item|main:screwdriver} to make that side an electric input, then join a {block|main:copperWire} to it.\n";

// The item processors differ only in their block, casing, energy and rules.
std::string itemProcessorPage(const std::string& block, const std::string& does, int energy,
                              const std::string& casing, const std::string& examples, const std::string& recipe) {
    // The arguments are spliced into fixed sentences and tags, so their form matters. The text in
    // does finishes "The {machine|...} " and needs its own full stop; examples follows
    // "@itemProcDiagram|" directly; recipe starts with its tag name but without the "@", which is
    // added here. None of them ends in a newline. The result does end in one, so a caller that
    // adds "\n" first gets a blank line before its own text.
    return "@machine|" + block +
           "\n"
           "\n"
           "The {machine|" + block + "} " + does +
           "\n"
           "*Put the items into the {inputSlot}; belts fill it too. The results go into the {outputSlot}.\n"
           "*An item takes 300 progress. Each step gains 1 progress for " + std::to_string(energy) +
           " energy.\n"
           "*Energy comes from a battery in the {rechargeSlot} and from the structure's electric input; the machine "
           "stores up to 10000.\n"
           "*It has no switch: it works while it has an input, room for the whole output and energy.\n"
           "@itemProcDiagram|" + examples +
           "\n"
           "\n"
           "Upgrades go into the four {upgradeSlot}s, one stack of each kind. Each {item|main:speedUpgrade} adds 4 "
           "progress a step, and the energy for it. Each {item|main:efficiencyUpgrade} takes 1/66 off the energy of "
           "a step; up to 64 of them count.\n"
           "\n"
           "The machine is the core of a 3 by 3 by 3 cube of casing, hollow in the middle, with the core in the "
           "middle of its front face:\n"
           "@itemList|" + block + "|" + casing +
           "|25\n" + casingPower +
           "*The {menu|Recipes} tab lists what it takes. The {menu|Data outputs} tab lights a channel when the input "
           "is empty or the energy runs short.\n"
           "@" + recipe + "\n";
}

// Builds the pages as pairs of article name and markup. The name has no folder or extension, and
// it is also what other pages use in their {link|articles/...} tags, so renaming an entry means
// changing the links to it as well; the macerator, for instance, is linked from the furnace,
// engineering table, grinding bowl and uranium pages.
std::vector<std::pair<std::string, std::string>> pages() {
    // A vector keeps the pages in the order they are added, which here is alphabetical by name.
    // Nothing checks for a repeated name: a second entry with the same one would be written to the
    // same path.
    std::vector<std::pair<std::string, std::string>> all;

    // The casing count is a hollow box less the core: 5 * 5 * 5 = 125, minus the 3 * 3 * 3 = 27
    // inside, minus 1, gives 97. The heating figures belong together too: at 20 K a coil and a
    // tenth of the difference lost each step, the chamber settles near 300 K plus 200 K for each
    // coil. Seven coils thus approach the 1700 K that steel needs, and about 49 pass the burn-out
    // limit. Changing one of these numbers alters what the others imply to a player.
    all.emplace_back("chemical-reactor",
                     "@machine|main:chemicalReactor\n"
                     "\n"
                     "The {machine|main:chemicalReactor} heats the items in its chamber until they react into new "
                     "ones.\n"
                     "*Put the ingredients into the 36 slots of the {menu|Reactor chamber}; belts fill it too.\n"
                     "*Add coils ({item|main:coil}) to heat it and a battery ({item|main:battery}) to feed them, "
                     "then switch it on with the switch at the top of its panel.\n"
                     "*While it is on, each coil draws 1 energy a step and turns it into 20 K of heat, and a battery "
                     "in the chamber charges from the structure's electric input.\n"
                     "*The chamber cools by a tenth of its difference to 300 K every step. Above 10000 K the reactor "
                     "burns out.\n"
                     "\n"
                     "Once hot enough, a reaction runs every so many steps while its ingredients are in the chamber. "
                     "Some of them:\n"
                     "@itemProc|main:chemicalReactor|main:glass|3|main:temperedGlass|1\n"
                     "*{item|main:ironIngot} and {item|main:coal|3} give {item|main:steelIngot} from 1700 K.\n"
                     "*{item|main:copperIngot} and {item|main:tinIngot} give {item|main:brassIngot} from 1200 K.\n"
                     "*{item|main:brassIngot} and {item|main:copperIngot} give {item|main:bronzeIngot} from 1310 K.\n"
                     "*Dusts in place of ingots react faster and give twice as much.\n"
                     "*Two dyes mix into two of a third from 400 K.\n"
                     "The {menu|Recipes} tab lists every reaction with its temperature.\n"
                     "\n"
                     "The {menu|Data inputs} tab lets data channels switch the reactor on and off. The "
                     "{menu|Data outputs} tab lights a channel while the chamber holds fewer, as many or more of an "
                     "item than you choose.\n"
                     "\n"
                     "The reactor is the core of a 5 by 5 by 5 box of casing, hollow inside, with the core in the "
                     "middle of its front wall:\n"
                     "@itemList|main:chemicalReactor|main:tinCasing|97\n" +
                         casingPower +
                         "@constructTable|main:chemicalReactor|1|main:tinCasing|1|main:glass|3\n");

    // At 2 ml for 70 energy, a full tank of 20000 ml lasts 10000 steps and yields 700000 energy,
    // while the store of 1000 has room for only about 14 steps of output, so the energy has to be
    // led away. Long tags such as the recipe are split over adjacent literals that the compiler
    // joins without a separator, so the "|" at the end of the first piece must stay, or two fields
    // would run together.
    all.emplace_back("combustion-generator",
                     "@machine|main:combustionGenerator\n"
                     "\n"
                     "The {machine|main:combustionGenerator} burns petrol into electric energy. Switch it on with "
                     "the switch on its panel.\n"
                     "*Petrol comes through a {block|main:fluidPipe} on top, or from a capsule of petrol in the "
                     "{supplySlot}. The tank holds 20000 ml.\n"
                     "*Each step it burns 2 ml of petrol into 70 energy, while its store of 1000 energy has room.\n"
                     "*The energy leaves through a {block|main:copperWire} on its output face and charges a battery in "
                     "the {energyDrainSlot}.\n"
                     "@combustionGeneratorDiagram\n"
                     "\n"
                     "Petrol is made from crude oil in an {machine|main:oilRefinery}: see "
                     "{link|articles/oil-refinery|the oil refinery}.\n"
                     "@engTable|main:combustionGenerator|1|main:steelIngot|6|main:goldIngot|4|main:battery|1|"
                     "main:glass|3|main:copperWire|2|main:fluidPipe|2\n");

    // The shared processor text comes first and the furnace's own examples are appended after a
    // blank line. The block name is given twice on purpose: once as the machine of the page and
    // again as the first field of the diagram's example. In that example the fields run machine,
    // input, count, output, count, the same as in the @itemProc lines below. At 20 energy a step,
    // one smelted item costs 6000.
    all.emplace_back("electric-furnace",
                     itemProcessorPage("main:electricFurnace", "smelts one item at a time with electric energy.", 20,
                                       "main:tinCasing", "main:electricFurnace|main:ironOre|1|main:ironIngot|1",
                                       "engTable|main:electricFurnace|1|main:tinCasing|1|main:glass|4|main:battery|1|"
                                       "main:coil|20") +
                         "\n"
                         "It smelts what a {link|articles/pot|pot} smelts, without fuel, and the dusts of the "
                         "{link|articles/macerator|macerator}:\n"
                         "@itemProc|main:electricFurnace|main:copperDust|1|main:copperIngot|1\n"
                         "@itemProc|main:electricFurnace|main:sand|1|main:glass|1\n"
                         "@itemProc|main:electricFurnace|main:planks|1|main:charcoal|2\n"
                         "@itemProc|main:electricFurnace|main:rubberTreeSap|1|main:rubber|1\n");

    // The macerator recipe shown here works as an example of the cost rule: 1 casing, 1 battery, 4
    // gold and 2 lead ingots are 8 input items, so a step costs 4 energy and the 60 steps cost
    // 240. The minimum of 1 matters for a recipe with a single input, whose half would fall below
    // it. The same recipe is written out again on the macerator's page, so a change to it has to
    // be made in both places.
    all.emplace_back("engineering-table",
                     "@machine|main:engineeringTable\n"
                     "\n"
                     "The {machine|main:engineeringTable} makes parts and machines with electric energy.\n"
                     "*Choose a recipe in the {menu|Recipes} tab and switch the table on.\n"
                     "*Put the recipe's inputs into its 18 input slots; belts fill them too.\n"
                     "*After 60 paid steps it takes one set of inputs and puts the output into its 18 output slots, "
                     "as long as they have room for it.\n"
                     "*A step costs half the number of the recipe's input items in energy, at least 1.\n"
                     "*Energy comes through a {block|main:copperWire} on its electric input face while it is on, and "
                     "from a battery in the {rechargeSlot}. It stores up to 1000.\n"
                     "\n"
                     "The {menu|Data inputs} tab lets data channels switch it on and off. The {menu|Data outputs} tab "
                     "lights a channel when the energy runs short, and one for each input that runs short.\n"
                     "\n"
                     "A recipe of the engineering table, the {link|articles/macerator|macerator}:\n"
                     "@engTable|main:macerator|1|main:steelCasing|1|main:battery|1|main:goldIngot|4|main:leadIngot|2\n"
                     "\n"
                     "The table itself is made at the construction table:\n"
                     "@constructTable|main:engineeringTable|1|main:silverIngot|2|main:steelIngot|6|main:battery|1|"
                     "main:copperWire|3\n");

    // The yields here are tied to the macerator's page, which promises twice as much from the same
    // items: one wheat gives 1 flour in the bowl and 2 in the macerator. At 20 presses an item,
    // five wheat take 100 presses. The examples name the bowl as their machine, so lines copied
    // from the macerator's page need both the machine and the output count changed.
    all.emplace_back("grinding-bowl",
                     "@machine|main:grindingBowl\n"
                     "\n"
                     "The {machine|main:grindingBowl} grinds by hand and needs no energy.\n"
                     "*Put an item into the {inputSlot}.\n"
                     "*Press {action|Grind} on its panel: every 20 presses grind one item into the {outputSlot}.\n"
                     "*Taking the input out or changing it loses the presses made so far.\n"
                     "@itemProc|main:grindingBowl|main:wheat|1|main:flour|1\n"
                     "@itemProc|main:grindingBowl|main:planks|1|main:woodPulp|1\n"
                     "@itemProc|main:grindingBowl|main:rubberLog|1|main:rubberTreeSap|1\n"
                     "@itemProc|main:grindingBowl|main:cactusLog|1|main:greenDye|1\n"
                     "The {menu|Recipes} tab lists everything it grinds. A {machine|main:macerator} grinds the same "
                     "items into twice as much, with energy: see {link|articles/macerator|the macerator}.\n"
                     "@constructTable|main:grindingBowl|1|main:clay|8|main:ironIngot|3\n");

    // At 30 energy a step, an item costs 9000, so a full store of 10000 covers one item but not
    // two. The examples explain why grinding ore pays: one ore gives two dusts, and each dust
    // smelts into an ingot, where smelting the ore directly gives only one. An ingot gives back a
    // single dust, so grinding and smelting it again gains nothing. The recipe passed in must stay
    // the same as the one on the engineering table's page.
    all.emplace_back("macerator",
                     itemProcessorPage("main:macerator", "grinds one item at a time with electric energy.", 30,
                                       "main:steelCasing", "main:macerator|main:stoneCopperOre|1|main:copperDust|2",
                                       "engTable|main:macerator|1|main:steelCasing|1|main:battery|1|main:goldIngot|4|"
                                       "main:leadIngot|2") +
                         "\n"
                         "Ores give two dusts, ingots one; what the grinding bowl grinds comes out twice:\n"
                         "@itemProc|main:macerator|main:ironOre|1|main:ironDust|2\n"
                         "@itemProc|main:macerator|main:ironIngot|1|main:ironDust|1\n"
                         "@itemProc|main:macerator|main:wheat|1|main:flour|2\n"
                         "@itemProc|main:macerator|main:lapis|1|main:blueDye|2\n"
                         "Smelt the dusts into ingots in an {machine|main:electricFurnace}: see "
                         "{link|articles/electric-furnace|the electric furnace}.\n");

    // The 39 casings follow from the frame described: four pillars of 5 make 20, the ring adds the
    // 24 blocks of a 7 by 7 outline less the 4 corners already counted, and the core takes the
    // place of one pillar foot, so 20 + 20 - 1 = 39. A shaft layer is 25 blocks, which makes the
    // 24 pipes from one steel ingot enough for 600 blocks. Cost and progress both grow with the
    // lasers, so ten of them use 60 energy and gain 40 a step: more lasers save time rather than
    // digging energy.
    all.emplace_back("mining-rig",
                     "@machine|main:miningRig\n"
                     "\n"
                     "The {machine|main:miningRig} digs a shaft 5 by 5 blocks wide straight down, one block at a "
                     "time and layer after layer, and keeps what it digs.\n"
                     "*It is the core of a frame of casing: four pillars 5 blocks high on the corners of a 7 by 7 "
                     "square, the core at the foot of one of them, joined by a ring at the top. The shaft lies "
                     "inside the square.\n"
                     "@itemList|main:miningRig|main:steelCasing|39\n" +
                         casingPower +
                         "*Digging costs 6 energy a step for each laser and gains 4 for each laser against the block's "
                         "hardness. Storing a dug item costs 50 energy, a little more the deeper it digs.\n"
                         "*The rig starts with one laser. Each {item|main:laser} put into its storage is built in, up "
                         "to 64: it digs faster and uses more energy.\n"
                         "*Every layer uses one pipe; one {item|main:steelIngot} in the storage makes 24.\n"
                         "*The dug items go into its 30 storage slots, which an item extractor can empty. The "
                         "{menu|Filters} tab chooses which are kept.\n"
                         "*The {menu|Data outputs} tab lights channels when it is out of steel, out of space or out "
                         "of power.\n"
                         "@engTable|main:miningRig|1|main:laser|1|main:pump|1|main:steelCasing|1\n");

    // This page and the combustion generator's describe one chain and link to each other, so their
    // figures should be read together. One ml of oil costs 10 energy and becomes 20 ml of petrol,
    // which the generator burns in 10 steps of 2 ml for 700 energy. An empty petrol tank fills in
    // 1000 steps and takes 1000 ml of oil. The diagram tag has no fields, unlike @itemProcDiagram,
    // which is given an example to show.
    all.emplace_back("oil-refinery",
                     "@machine|main:oilRefinery\n"
                     "\n"
                     "The {machine|main:oilRefinery} refines crude oil into petrol. Switch it on with the switch on "
                     "its panel.\n"
                     "*Crude oil comes through a {block|main:fluidPipe} on its input face, or from a capsule of oil in "
                     "the {oilSlot}.\n"
                     "*Petrol leaves through a pipe on the opposite face, or into a capsule in the {petrolSlot}.\n"
                     "*Each step it turns 1 ml of oil into 20 ml of petrol for 10 energy, while the petrol tank has "
                     "room. Each tank holds 20000 ml.\n"
                     "*Energy comes through a {block|main:copperWire} below it while it is on, and from a battery in "
                     "the {rechargeSlot}.\n"
                     "@oilRefineryDiagram\n"
                     "\n"
                     "A {machine|main:combustionGenerator} burns the petrol into energy: see "
                     "{link|articles/combustion-generator|the combustion generator}.\n"
                     "@engTable|main:oilRefinery|1|main:steelIngot|6|main:fluidPipe|8|main:coil|10|main:copperWire|1|"
                     "main:battery|1|main:glass|2\n");

    // One page serves two machines, so it opens with two @machine lines and its name matches
    // neither block. The electric furnace's page links to it by that name and says that it smelts
    // the same things, so the two must agree on what can be smelted. The burn times allow a
    // comparison of fuels: one coal lasts 1200 steps, as long as 4 charcoal, 8 planks or 40
    // sticks. Each pot has its own recipe line, which differs only in the 12 stone or 12 iron
    // ingots.
    all.emplace_back("pot",
                     "@machine|main:stonePot\n"
                     "@machine|main:ironPot\n"
                     "\n"
                     "A pot smelts one kind of item over a fire. It needs no energy and has no switch: it works while "
                     "it is hot.\n"
                     "*Put a fuel into the {fuelSlot}. {item|main:stick} burns for 30 steps, {block|main:planks} for "
                     "150, {item|main:charcoal} for 300, {item|main:coal} for 1200 and any log for 80.\n"
                     "*Put what you smelt into the {inputSlot}. The result goes into the {outputSlot}, which must "
                     "have room for it.\n"
                     "\n"
                     "The fire heats the pot, and the pot loses a share of its heat every step. From 1000 K on it "
                     "smelts, the faster the hotter it is. The {machine|main:ironPot} heats four times as fast as the "
                     "{machine|main:stonePot} and needs half as long for an item. The {menu|Fuels} tab lists every "
                     "fuel, the {menu|Recipes} tab everything a pot smelts. An "
                     "{link|articles/electric-furnace|electric furnace} smelts the same with energy.\n"
                     "@potDiagram\n"
                     "@itemProc|main:stonePot|main:stoneTinOre|1|main:tinIngot|1\n"
                     "@itemProc|main:stonePot|main:sand|1|main:glass|1\n"
                     "@itemProc|main:ironPot|main:dough|1|main:bread|1\n"
                     "@constructTable|main:stonePot|1|main:stone|12|main:stick|16\n"
                     "@constructTable|main:ironPot|1|main:ironIngot|12|main:stick|16\n");

    // The energy is charged by the step and not by the amount moved, so a high rate is the cheaper
    // one: at 1000 ml a step, the 20000 ml tank of a generator takes 20 steps and 20 energy, while
    // at 1 ml it would take 20000 of each. The manual button is marked with {action|...}, as on
    // the grinding bowl's page, whereas tabs are marked with {menu|...}.
    all.emplace_back("pump",
                     "@machine|main:pump\n"
                     "\n"
                     "The {machine|main:pump} moves fluid from the pipes on its input face to the pipes on its output "
                     "face.\n"
                     "*Switch it on with the switch on its panel. It uses 1 energy in each step that moves fluid, "
                     "through a {block|main:copperWire} on its electric input face.\n"
                     "*Each step it draws one kind of fluid into its buffer, up to the pumping rate, and pushes the "
                     "buffer out. The rate goes from 1 to 1000 ml a step.\n"
                     "*Choose the fluid to pump, or leave the choice to the input pipes.\n"
                     "*{action|Pump manually} pumps once without energy, also while it is off.\n"
                     "@constructTable|main:pump|1|main:fluidPipe|1|main:tinIngot|6|main:ironIngot|2|"
                     "main:copperWire|3\n");

    // Water and energy are worth the same here: at 3000 K a step boils 3 ml into 3 energy, so a
    // full tank of 20000 ml gives 20000 energy however hot the fire is. The {supplySlot} takes a
    // water capsule on this page, petrol on the combustion generator's and uranium dust on the
    // refinery's, so the sentence around the tag has to say what belongs in it.
    all.emplace_back("steam-generator",
                     "@machine|main:steamGenerator\n"
                     "\n"
                     "The {machine|main:steamGenerator} burns fuel to boil water into electric energy.\n"
                     "*Put a fuel into the {fuelSlot}; the {menu|Fuels} tab lists what burns and for how long.\n"
                     "*Water comes through a {block|main:fluidPipe} on top, or from a capsule of water in the "
                     "{supplySlot}. The tank holds 20000 ml.\n"
                     "*The energy leaves through a {block|main:copperWire} on its front and charges a battery in "
                     "the {energyDrainSlot}.\n"
                     "\n"
                     "The fire heats the generator, and it loses a share of its heat every step. From 1000 K on it "
                     "boils 1 ml of water a step for every 1000 K into as much energy, up to a store of 1000. It has "
                     "no switch: take the fuel out to stop it.\n"
                     "@steamGeneratorDiagram\n"
                     "@constructTable|main:steamGenerator|1|main:brick|32|main:ironIngot|4|main:battery|1|main:glass|3|"
                     "main:copperWire|2|main:fluidPipe|2\n");

    // The block list adds up to the whole structure: 5 * 7 * 3 = 105 blocks, which are 74 + 12 + 3
    // + 15 = 104 and the core. The middle layer holds 3 by 5 = 15 blocks inside its walls, the 12
    // steel casings and 3 centrifuges, and the 15 glass blocks lie above them within a rim of
    // lead. The limit of 19500 ml leaves room for one full output of 500 ml in a tank of 20000. A
    // dust costs 300 * 50 = 15000 energy, and one ore, giving two dusts, ends as 1000 ml.
    all.emplace_back("uranium-refinery",
                     "@machine|main:uraniumRefinery\n"
                     "\n"
                     "The {machine|main:uraniumRefinery} turns {item|main:uraniumDust} into refined uranium, a "
                     "fluid.\n"
                     "*Put uranium dust into the {supplySlot}; belts fill it too. The "
                     "{link|articles/macerator|macerator} grinds it from uranium ore:\n"
                     "@itemProc|main:macerator|main:uraniumOreMantle|1|main:uraniumDust|2\n"
                     "*A dust takes 300 steps of 50 energy and gives 500 ml of refined uranium, while the tank holds "
                     "19500 ml or less.\n"
                     "*Energy comes from the structure's electric input and from a battery in the {rechargeSlot}.\n"
                     "*The refined uranium leaves through a {block|main:fluidPipe} joined to the refinery, or into a "
                     "lead capsule such as {item|main:capsuleSmallLead} in the {drainSlot}.\n"
                     "@uraniumRefineryDiagram\n"
                     "\n"
                     "The refinery is the core of a structure 5 blocks wide, 7 deep and 3 high: a floor and walls of "
                     "lead casing, a roof of tempered glass, and inside three centrifuges in a row between steel "
                     "casings. The core sits in the middle of the front wall.\n"
                     "@itemList|main:uraniumRefinery|main:leadCasing|74|main:steelCasing|12|main:centrifuge|3|"
                     "main:temperedGlass|15\n" +
                         casingPower +
                         "@engTable|main:uraniumRefinery|1|main:coil|8|main:nickelIngot|16|main:battery|1|"
                         "main:leadCasing|1\n");
    return all;
}

} // namespace

// The one function here that is visible outside the file. It builds the pages afresh on each call
// and hands them to the tree one by one, so the entry "pot" becomes encyclopedia/articles/pot.enc.
// The text is passed on exactly as built, without any check of its tags or links at this point.
void generateEncyclopedia(AssetTree& tree) {
    // The loop keeps the vector returned by pages() alive until it ends, so binding name and text
    // by reference is valid and copies no page.
    for (const auto& [name, text] : pages()) tree.writeText("encyclopedia/articles/" + name + ".enc", text);
}
