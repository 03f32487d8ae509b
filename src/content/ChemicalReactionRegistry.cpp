/*
 * Builds the table of reactions the chemical reactor works through: alloys and steel, tempered
 * glass, dyes from iron dust in water, and mixes of two dyes. init appends the rows to one vector,
 * and their order there is the order of trying them. The glass row asks the block registry for its
 * blocks, so blocks must be registered before init runs. query hands out pointers into the same
 * vector, which hold only until it is filled again or cleared.
 */
#include "content/ChemicalReactionRegistry.h"

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"

ChemicalReactionRegistry chemicalReactionRegistry;

// Appends without clearing first, so a second call with no shutdown between would leave two copies
// of each reaction.
void ChemicalReactionRegistry::init() {
    using Stacks = std::vector<ItemStack>;
    // The braces fill ChemicalReaction by position, so these arguments must follow the order of
    // its fields. Temperature and duration have the same type: swapping the two fields in the
    // header would still compile and exchange their values in the whole table.
    auto add = [this](int32_t temperature, int32_t duration, std::string fluid, int32_t fluidAmount, Stacks inputs,
                      ItemStack output) {
        reactions.push_back(ChemicalReaction{temperature, duration, std::move(fluid), fluidAmount, std::move(inputs),
                                             std::move(output)});
    };
    auto item = [](const char* name, int count) { return ItemStack(name, count); };
    // The dye mixes: two dyes, one of each, give two of the result.
    auto mix = [&](const char* a, const char* b, const char* result) {
        // Two dyes go in and two come out, so mixing keeps the number of dyes. The empty fluid
        // name goes with amount 0, for a reaction without fluid.
        add(400, 15, "", 0, {item(a, 1), item(b, 1)}, item(result, 2));
    };
    // Each metal has a slow ingot row and a quick dust row at the same temperature. Here 120 steps
    // give one steel ingot, while 30 steps give two from dust, eight times the output for the same
    // time.
    add(1700, 120, "", 0, {item("main:ironIngot", 1), item("main:coal", 3)}, item("main:steelIngot", 1));
    add(1700, 30, "", 0, {item("main:ironDust", 1), item("main:coal", 3)}, item("main:steelIngot", 2));
    add(1200, 60, "", 0, {item("main:copperIngot", 1), item("main:tinIngot", 1)}, item("main:brassIngot", 1));
    add(1200, 15, "", 0, {item("main:copperDust", 1), item("main:tinDust", 1)}, item("main:brassIngot", 2));
    add(1310, 120, "", 0, {item("main:brassIngot", 1), item("main:copperIngot", 1)}, item("main:bronzeIngot", 1));
    add(1310, 30, "", 0, {item("main:brassDust", 1), item("main:copperDust", 1)}, item("main:bronzeIngot", 2));
    add(925, 250, "", 0, {blockRegistry.getBlockByName("main:glass").toItemStack(3)},
        blockRegistry.getBlockByName("main:temperedGlass").toItemStack(1));
    // The three water rows take the same inputs and differ only in temperature and result. At 1200
    // all three are hot enough, and black dye is tried first because it stands first.
    add(800, 30, "main:water", 1000, {item("main:ironDust", 1)}, item("main:blackDye", 4));
    add(1080, 30, "main:water", 1000, {item("main:ironDust", 1)}, item("main:redDye", 4));
    add(1200, 30, "main:water", 1000, {item("main:ironDust", 1)}, item("main:brownDye", 4));
    // Many mixes come in pairs that undo each other: green and white give lime, and lime and black
    // give green back.
    mix("main:greenDye", "main:whiteDye", "main:limeDye");
    mix("main:limeDye", "main:blackDye", "main:greenDye");
    mix("main:darkGreenDye", "main:whiteDye", "main:greenDye");
    mix("main:greenDye", "main:blackDye", "main:darkGreenDye");
    mix("main:yellowDye", "main:greenDye", "main:yellowGreenDye");
    mix("main:redDye", "main:whiteDye", "main:lightRedDye");
    mix("main:lightRedDye", "main:blackDye", "main:redDye");
    mix("main:darkRedDye", "main:whiteDye", "main:redDye");
    mix("main:redDye", "main:blackDye", "main:darkRedDye");
    mix("main:yellowDye", "main:whiteDye", "main:lightYellowDye");
    mix("main:lightYellowDye", "main:blackDye", "main:yellowDye");
    mix("main:darkYellowDye", "main:whiteDye", "main:yellowDye");
    mix("main:yellowDye", "main:blackDye", "main:darkYellowDye");
    mix("main:greenDye", "main:blueDye", "main:tealDye");
    mix("main:tealDye", "main:whiteDye", "main:cyanDye");
    mix("main:cyanDye", "main:blackDye", "main:tealDye");
    mix("main:brownDye", "main:blackDye", "main:darkBrownDye");
    mix("main:darkBrownDye", "main:whiteDye", "main:brownDye");
    mix("main:redDye", "main:orangeDye", "main:redOrangeDye");
    mix("main:blueDye", "main:blackDye", "main:darkBlueDye");
    mix("main:darkBlueDye", "main:whiteDye", "main:blueDye");
    mix("main:redOrangeDye", "main:whiteDye", "main:coralDye");
    mix("main:coralDye", "main:blackDye", "main:redOrangeDye");
    mix("main:redDye", "main:yellowDye", "main:orangeDye");
    mix("main:redDye", "main:blueDye", "main:violetDye");
    mix("main:redDye", "main:violetDye", "main:purpleDye");
    mix("main:redDye", "main:purpleDye", "main:magentaDye");
    mix("main:magentaDye", "main:blackDye", "main:darkPinkDye");
    mix("main:darkPinkDye", "main:whiteDye", "main:magentaDye");
    mix("main:pinkDye", "main:blackDye", "main:magentaDye");
    mix("main:magentaDye", "main:whiteDye", "main:pinkDye");
}

// Destroys the reactions, so pointers still held from query dangle afterwards.
void ChemicalReactionRegistry::shutdown() {
    reactions.clear();
}

std::vector<const ChemicalReaction*> ChemicalReactionRegistry::query(const std::string& text) const {
    std::vector<const ChemicalReaction*> found;
    // The loop variable must stay a reference: with a copy, the address stored below would be that
    // of a temporary.
    for (const ChemicalReaction& reaction : reactions)
        if (reaction.matchesQuery(text))
            found.push_back(&reaction);
    return found;
}
