// The fuel, smelting and macerator rules and the chemical reactions, asked
// as the machines ask them, against the game's tables.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "content/ChemicalReactionRegistry.h"
#include "content/FluidRegistry.h"
#include "content/FuelRuleRegistry.h"
#include "content/MaceratorRuleRegistry.h"
#include "content/SmeltingRuleRegistry.h"
#include "items/Capsule.h"
#include "items/ItemRegistry.h"
#include "items/ItemStore.h"

namespace processing_rules_test {

// "3 main:coal" is an item stack, "2 main:planks*" a block stack, "" empty.
ItemStack stack(const std::string& text) {
    // Empty text has to leave here: without a space the count below would be read from an empty
    // string, and std::stoi throws on that.
    if (text.empty())
        return ItemStack();
    // Splits at the first space: "64 main:coal" has it at index 2, so the count is read from "64"
    // and the name starts at index 3.
    size_t space = text.find(' ');
    int count = std::stoi(text.substr(0, space));
    std::string name = text.substr(space + 1);
    // The asterisk is this helper's own marker and no part of the name, so it comes off before the
    // lookup. back() needs a name of at least one character.
    if (name.back() == '*') {
        name.pop_back();
        // A block stack is built by the block itself, an item stack from the name alone. The
        // registries must be filled before either form is used, so stack() belongs inside tests
        // and not in static data.
        return blockRegistry.getBlockByName(name).toItemStack(count);
    }
    return ItemStack(name, count);
}

// The tables are filled once and shared by all tests of the suite. The tests query them and keep
// their own chambers and buffers, so none relies on what another one did.
class ProcessingRulesTest : public ::testing::Test {
protected:
    // gtest calls this once, before the suite's first test. Fluids, blocks and items come first,
    // and the four rule tables that speak of them follow.
    static void SetUpTestSuite() {
        fluidRegistry.registerAllFluids();
        blockRegistry.registerAllBlocks();
        // The table alone, without kinds other tests registered.
        itemRegistry.shutdown();
        itemRegistry.registerAllItems();
        fuelRuleRegistry.registerAllRules();
        smeltingRuleRegistry.registerAllRules();
        chemicalReactionRegistry.init();
        maceratorRuleRegistry.registerAllRules();
    }
    // The exact reverse of the setup, so the rule tables go before the items, blocks and fluids.
    // The registries are globals that outlive the suite.
    static void TearDownTestSuite() {
        maceratorRuleRegistry.shutdown();
        chemicalReactionRegistry.shutdown();
        smeltingRuleRegistry.shutdown();
        fuelRuleRegistry.shutdown();
        itemRegistry.shutdown();
        blockRegistry.shutdown();
        fluidRegistry.shutdown();
    }
};

// The amount is for one item, not for the stack: one oakLog and three cactusLog both give 80.
TEST_F(ProcessingRulesTest, FuelValues) {
    struct Case {
        const char* stack;
        uint32_t amount; // 0: not fuel
    };
    // Six of these stacks burn but only five rules exist, so one rule can cover several kinds. The
    // slab shows that being made of planks is not enough to count as fuel.
    const Case cases[] = {
        {"64 main:coal", 1200},      {"1 main:charcoal", 300},      {"1 main:stick", 30},
        {"5 main:planks*", 150},     {"1 main:oakLog*", 80},        {"3 main:cactusLog*", 80},
        {"1 main:logicBox*", 0},     {"1 main:stone*", 0},          {"1 main:planksSlab*", 0},
        {"1 main:ironIngot", 0},     {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stack);
        ItemStack s = stack(c.stack);
        // Both questions must agree for every row, the empty stack included: valid exactly when
        // the amount is above zero.
        EXPECT_EQ(fuelRuleRegistry.isValidFuel(s), c.amount != 0);
        EXPECT_EQ(fuelRuleRegistry.getFuelAmount(s), c.amount);
    }
    // Catches a rule that was added or dropped without touching a stack named above.
    EXPECT_EQ(fuelRuleRegistry.getRuleCount(), 5u);
}

// Fourteen inputs smelt under twelve rules, so some rules take more than one kind. The rows with
// an empty result pin the exceptions: coalOre and uraniumDust do not smelt although other ores and
// dusts do.
TEST_F(ProcessingRulesTest, SmeltingResults) {
    struct Case {
        // The count belongs to the case: five planks together give two charcoal. No row says what
        // fewer planks would give.
        const char* input;
        const char* result; // "": not smeltable
    };
    const Case cases[] = {
        {"1 main:ironOre*", "1 main:ironIngot"},
        {"1 main:goldOreX*", "1 main:goldIngot"},
        {"1 main:ironDust", "1 main:ironIngot"},
        {"1 main:siliconDust", "1 main:siliconIngot"},
        {"1 main:uraniumDust", ""},
        {"1 main:coalOre*", ""},
        {"1 main:stoneCopperOre*", "1 main:copperIngot"},
        {"1 main:stoneTinOre*", "1 main:tinIngot"},
        {"1 main:oysterMushroom*", "1 main:cookedMushroom"},
        {"1 main:apple", "1 main:bakedApple"},
        {"1 main:tinCopperBundle", "1 main:brassIngot"},
        {"1 main:brassCopperBundle", "1 main:bronzeIngot"},
        {"5 main:planks*", "2 main:charcoal"},
        {"1 main:sand*", "1 main:glass*"},
        {"1 main:rubberTreeSap", "1 main:rubber"},
        {"1 main:dough", "1 main:bread"},
        {"1 main:stone*", ""},
        {"1 main:stick", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ItemStack in = stack(c.input);
        // The first character of "" is the terminating zero, so this expects false exactly for the
        // rows without a result.
        EXPECT_EQ(smeltingRuleRegistry.canSmelt(in), *c.result != 0);
        ItemStack out = smeltingRuleRegistry.getSmeltingResult(in);
        // The result is asked for even when canSmelt says no, and must then be an empty stack.
        // Callers may depend on that instead of asking canSmelt first.
        EXPECT_EQ(out, stack(c.result)) << out;
        // The block is compared on its own as well, so that sand must yield a stack carrying the
        // glass block. Rows without a result have nothing to compare.
        if (*c.result) {
            EXPECT_EQ(out.getBlock(), stack(c.result).getBlock());
        }
    }
    EXPECT_EQ(smeltingRuleRegistry.getRuleCount(), 12u);
}

// The output belongs to one grinding step and does not grow with the input: ten stoneCopperOre
// give the same two copperDust as a single ore would by the pattern of the other ores. An ingot
// gives back one dust.
TEST_F(ProcessingRulesTest, MaceratorOutputs) {
    struct Case {
        const char* input;
        const char* output;
    };
    const Case cases[] = {
        {"1 main:wheat", "2 main:flour"},
        {"1 main:goldOreX*", "2 main:goldDust"},
        {"1 main:ironOre*", "2 main:ironDust"},
        {"1 main:coalOre*", "2 main:coal"}, // its grinding output comes first
        {"1 main:diamondOreX*", "2 main:diamond"},
        {"1 main:ironIngot", "1 main:ironDust"},
        {"1 main:siliconIngot", "1 main:siliconDust"},
        {"10 main:stoneCopperOre*", "2 main:copperDust"},
        {"1 main:stoneTinOre*", "2 main:tinDust"},
        {"1 main:uraniumOreMantle*", "2 main:uraniumDust"},
        {"1 main:lapis*", "2 main:blueDye"},
        {"1 main:stoneLimestone*", "2 main:whiteDye"},
        {"1 main:stick", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // An empty stack is the answer for anything that cannot be ground, here a stick and the
        // empty stack itself.
        ItemStack out = maceratorRuleRegistry.getMaceratorOutput(stack(c.input));
        EXPECT_EQ(out, stack(c.output)) << out;
    }
    EXPECT_EQ(maceratorRuleRegistry.getRuleCount(), 8u);
}

TEST_F(ProcessingRulesTest, ReactionTable) {
    const auto& reactions = chemicalReactionRegistry.list();
    // Must stop the test on a mismatch, because the last row below reads reactions[40].
    ASSERT_EQ(reactions.size(), 41u);
    struct Row {
        size_t index; // 1-based, as the table counts
        int temperature;
        int duration;
        const char* fluid;
        int fluidAmount;
        std::vector<std::string> inputs;
        const char* output;
    };
    // Samples from the start, the middle and the very end, so a reaction inserted or removed in
    // between shifts a later row and shows up. Order is part of what is pinned here.
    const Row rows[] = {
        {1, 1700, 120, "", 0, {"1 main:ironIngot", "3 main:coal"}, "1 main:steelIngot"},
        {2, 1700, 30, "", 0, {"1 main:ironDust", "3 main:coal"}, "2 main:steelIngot"},
        {6, 1310, 30, "", 0, {"1 main:brassDust", "1 main:copperDust"}, "2 main:bronzeIngot"},
        {7, 925, 250, "", 0, {"3 main:glass*"}, "1 main:temperedGlass*"},
        {9, 1080, 30, "main:water", 1000, {"1 main:ironDust"}, "4 main:redDye"},
        {20, 400, 15, "", 0, {"1 main:yellowDye", "1 main:whiteDye"}, "2 main:lightYellowDye"},
        {41, 400, 15, "", 0, {"1 main:magentaDye", "1 main:whiteDye"}, "2 main:pinkDye"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        const ChemicalReaction& r = reactions[row.index - 1];
        EXPECT_EQ(r.temperature, row.temperature);
        EXPECT_EQ(r.duration, row.duration);
        EXPECT_EQ(r.fluid, row.fluid);
        EXPECT_EQ(r.fluidAmount, row.fluidAmount);
        // The loop indexes both lists with the same k, so unequal sizes have to end the test
        // before it. Inputs are compared in their order, not as a set.
        ASSERT_EQ(r.inputs.size(), row.inputs.size());
        for (size_t k = 0; k < row.inputs.size(); ++k)
            EXPECT_EQ(r.inputs[k], stack(row.inputs[k]));
        EXPECT_EQ(r.output, stack(row.output));
    }
}

TEST_F(ProcessingRulesTest, ReactionSearchAndInputs) {
    // An empty query filters nothing and returns the whole table.
    EXPECT_EQ(chemicalReactionRegistry.query("").size(), 41u);
    for (const char* query : {"tempered", "TEMPERED GLASS", "Tempered Gl"}) {
        auto found = chemicalReactionRegistry.query(query);
        ASSERT_EQ(found.size(), 1u) << query;
        // The search hands out pointers to the entries of the list itself, not copies. Index 6 is
        // reaction 7, the tempered glass, found by part of its name in either case.
        EXPECT_EQ(found[0], &chemicalReactionRegistry.list()[6]);
    }
    std::vector<size_t> withRed;
    for (size_t k = 0; k < chemicalReactionRegistry.list().size(); ++k)
        if (chemicalReactionRegistry.list()[k].isInputItem(stack("7 main:redDye")))
            withRed.push_back(k + 1);
    // Counted from 1 like the table, so moving a reaction changes these numbers even if its
    // contents stay the same.
    EXPECT_EQ(withRed, (std::vector<size_t>{16, 19, 29, 34, 35, 36, 37}));
    EXPECT_FALSE(chemicalReactionRegistry.list()[0].isInputItem(ItemStack()));
}

// Reactions against a chamber: what they need, what they take and where
// the output goes.
TEST_F(ProcessingRulesTest, ReactionsInAChamber) {
    const ChemicalReaction& steel = chemicalReactionRegistry.list()[0];
    // One buffer serves all three chambers below. Nothing is put into it here, so any water has to
    // come from capsules.
    ChemicalReaction::FluidBuffer buffer;
    {
        ItemStore chamber(36, ItemStore::Rules::any);
        chamber.setStackInSlot(4, stack("1 main:ironIngot"));
        chamber.setStackInSlot(7, stack("2 main:coal"));
        // One ingot is there but only two of the three coal. Adding one coal in another slot makes
        // it possible, so the need is summed over slots: 2 + 1 = 3.
        EXPECT_FALSE(steel.canBeMade(chamber, buffer));
        chamber.setStackInSlot(9, stack("1 main:coal"));
        EXPECT_TRUE(steel.canBeMade(chamber, buffer));
        // One short of the full 256. The output must top up this stack although slots 0 and 1 are
        // free and come earlier.
        chamber.setStackInSlot(2, stack("255 main:steelIngot"));
        steel.make(chamber, buffer);
        EXPECT_EQ(chamber.getStackInSlot(2), stack("256 main:steelIngot"));
        EXPECT_TRUE(chamber.getStackInSlot(4).isEmpty());
        EXPECT_TRUE(chamber.getStackInSlot(7).isEmpty());
        EXPECT_TRUE(chamber.getStackInSlot(9).isEmpty());
        chamber.setStackInSlot(4, stack("1 main:ironIngot"));
        chamber.setStackInSlot(7, stack("3 main:coal"));
        steel.make(chamber, buffer);
        EXPECT_EQ(chamber.getStackInSlot(0), stack("1 main:steelIngot")) << "the full slot takes none";
    }
    {
        // Water from the chamber's capsules: 600 from the first, 400 from the second.
        const ChemicalReaction& black = chemicalReactionRegistry.list()[7];
        // The fluid calls exist on Capsule, not on the general item. The cast to a reference
        // throws if the item is of another kind, so a wrong table entry fails here.
        auto& capsule = dynamic_cast<Capsule&>(*itemRegistry.getItemByName("main:capsuleSmallTin"));
        ItemStore chamber(36, ItemStore::Rules::any);
        for (int slot : {3, 5}) {
            ItemStack filled("main:capsuleSmallTin", 1);
            capsule.pushFluid(filled, "main:water", 600);
            chamber.setStackInSlot(slot, filled);
        }
        chamber.setStackInSlot(0, stack("1 main:ironDust"));
        // The two capsules hold 1200 together and the reaction needs 1000, more than either has
        // alone.
        EXPECT_TRUE(black.canBeMade(chamber, buffer));
        black.make(chamber, buffer);
        EXPECT_EQ(capsule.getFluidAmount(chamber.getStackInSlot(3)), 0);
        EXPECT_EQ(capsule.getFluidAmount(chamber.getStackInSlot(5)), 200);
        EXPECT_EQ(buffer["main:water"], 0);
        // Slot 0 held the dust. The output lands there only if the inputs are taken first; placed
        // earlier, it would have gone to slot 1, the first free slot.
        EXPECT_EQ(chamber.getStackInSlot(0), stack("4 main:blackDye"));
        chamber.setStackInSlot(1, stack("1 main:ironDust"));
        EXPECT_FALSE(black.canBeMade(chamber, buffer)) << "200 ml left";
    }
    {
        // A full chamber: only slots of the output's kind with room count.
        ItemStore chamber(3, ItemStore::Rules::any);
        chamber.setStackInSlot(0, stack("1 main:ironIngot"));
        chamber.setStackInSlot(1, stack("3 main:coal"));
        chamber.setStackInSlot(2, stack("256 main:steelIngot"));
        // Making steel would free slots 0 and 1, but room is judged with the inputs still in
        // place, so the full steel stack blocks the reaction.
        EXPECT_FALSE(steel.canBeMade(chamber, buffer));
        chamber.setStackInSlot(2, stack("255 main:steelIngot"));
        EXPECT_TRUE(steel.canBeMade(chamber, buffer));
    }
}

} // namespace processing_rules_test
