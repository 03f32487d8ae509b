// The crafting recipe table, its search and lookup, and recipes made in a
// store as a player's inventory makes them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/LogBlock.h"
#include "blocks/kinds/Mushroom.h"
#include "content/FluidRegistry.h"
#include "content/ItemRecipeRegistry.h"
#include "items/Battery.h"
#include "items/ItemRegistry.h"
#include "items/ItemStore.h"

namespace item_recipe_test {

// Builds a stack from "count name"; a trailing * marks a block. "4 main:stick" gives four of an
// item, "1 main:pebble*" one of the block main:pebble. The text needs a number, one space and a
// non-empty name: std::stoi throws without the number, and back() is undefined on an empty name.
ItemStack stack(const std::string& text) {
    size_t space = text.find(' ');
    int count = std::stoi(text.substr(0, space));
    std::string name = text.substr(space + 1);
    if (name.back() == '*') {
        name.pop_back();
        return blockRegistry.getBlockByName(name).toItemStack(count);
    }
    return ItemStack(name, count);
}

// Same kind, count and block (memory chips never compare equal).
bool like(const ItemStack& a, const ItemStack& b) {
    return a.getItem() == b.getItem() && a.getStackSize() == b.getStackSize() && a.getBlock() == b.getBlock();
}

// Counts come from the live block registry, so expectations built on them follow when blocks are
// added or removed.
int countBlocks(const std::function<bool(Block&)>& match) {
    int n = 0;
    blockRegistry.forEachBlock([&](Block& block) { n += match(block) ? 1 : 0; });
    return n;
}

// The tables are filled once for the whole suite, which works because the tests only read them and
// make recipes in stores of their own. Recipes are registered last, after the blocks and items
// their stacks name, and teardown runs in the reverse order.
class ItemRecipeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fluidRegistry.registerAllFluids();
        blockRegistry.registerAllBlocks();
        // The table alone, without kinds other tests registered.
        itemRegistry.shutdown();
        itemRegistry.registerAllItems();
        itemRecipeRegistry.registerAllRecipes();
    }
    static void TearDownTestSuite() {
        itemRecipeRegistry.shutdown();
        itemRegistry.shutdown();
        blockRegistry.shutdown();
        fluidRegistry.shutdown();
    }

    // The written-out recipe with that output whose inputs start as given.
    static const ItemRecipe* find(const std::string& output, const std::string& firstInput) {
        // Scans in id order and returns the first match, or null. Only the first input is
        // compared, which is enough to tell apart recipes with the same output, such as the two
        // for main:capsuleLargeLead. Each recipe must have at least one input for inputs[0] to be
        // valid.
        for (int id = 0; id < itemRecipeRegistry.getTotalRecipes(); ++id) {
            const ItemRecipe* r = itemRecipeRegistry.getRecipeByID(static_cast<uint32_t>(id));
            if (like(r->identity.output, stack(output)) && like(r->identity.inputs[0], stack(firstInput))) return r;
        }
        return nullptr;
    }
};

// Ids follow the table with each rule expanded where it stands: rule A
// (logs, cactus aside) comes first, so the chisel's id is its count.
TEST_F(ItemRecipeTest, TableOrderAndDerivedRecipes) {
    int logs = countBlocks([](Block& b) { return dynamic_cast<LogBlock*>(&b) && !b.isPrefixed("cactus"); });
    // With no logs the loop over their recipes would check nothing and still pass.
    ASSERT_GT(logs, 0);
    // Ids start at 0, so with five logs their recipes would hold ids 0 to 4 and the chisel id 5.
    const ItemRecipe* chisel = itemRecipeRegistry.getRecipeByID(static_cast<uint32_t>(logs));
    ASSERT_NE(chisel, nullptr);
    EXPECT_EQ(chisel->identity.output, stack("1 main:chisel"));
    EXPECT_EQ(chisel->identity.inputs, (std::vector<ItemStack>{stack("4 main:stick"), stack("1 main:pebble*")}));
    EXPECT_EQ(chisel->achievementMilestone, "main:StoneAge");
    EXPECT_EQ(chisel->achievementBit, 2);
    for (int id = 0; id < logs; ++id) {
        const ItemRecipe* r = itemRecipeRegistry.getRecipeByID(static_cast<uint32_t>(id));
        EXPECT_EQ(r->identity.output, stack("4 main:planks*"));
        EXPECT_NE(r->identity.inputs[0].getBlock()->getName(), "main:cactusLog");
    }

    int pillars = countBlocks([](Block& b) { return b.isSuffixed("Pillar"); });
    int engraved = countBlocks([](Block& b) { return b.isSuffixed("Engraved"); });
    int mushrooms = countBlocks([](Block& b) { return dynamic_cast<Mushroom*>(&b) != nullptr; });
    // Counts the undyed blocks that have a registered partner named with the suffix: main:stone
    // counts for "Stairs" because main:stoneStairs exists.
    auto shaped = [](const char* suffix) {
        return countBlocks([&](Block& b) {
            return !b.isDyedBlock() && blockRegistry.isValidBlock(b.getName() + suffix);
        });
    };
    // The 99 stands for the recipes not derived from blocks and must change when one is added or
    // removed. The other terms allow one recipe for each matching block, so a new pillar or
    // mushroom raises both sides.
    EXPECT_EQ(itemRecipeRegistry.getTotalRecipes(),
              99 + logs + pillars + engraved + mushrooms + shaped("Bricks") + shaped("Stairs"));

    // Every id answers its own recipe; ids past the end answer none.
    for (int id = 0; id < itemRecipeRegistry.getTotalRecipes(); ++id)
        EXPECT_EQ(itemRecipeRegistry.getRecipeByID(static_cast<uint32_t>(id))->identity.id, uint32_t(id));
    EXPECT_EQ(itemRecipeRegistry.getRecipeByID(static_cast<uint32_t>(itemRecipeRegistry.getTotalRecipes())), nullptr);
    // The largest id would become -1 if it were narrowed to a signed int, and so slip under an
    // upper bound check alone.
    EXPECT_EQ(itemRecipeRegistry.getRecipeByID(UINT32_MAX), nullptr);
}

// A sample of written-out rows: level, output, inputs and achievement.
TEST_F(ItemRecipeTest, WrittenOutRows) {
    // The inputs are listed in recipe order, since the first one is used to find the recipe. An
    // empty milestone means the recipe grants no achievement, and its bit is then not compared.
    struct Row {
        int level;
        const char* output;
        std::vector<std::string> inputs;
        const char* milestone;
        int bit;
    };
    const Row rows[] = {
        {0, "8 main:torch*", {"1 main:charcoal", "8 main:stick"}, "main:Carpentry", 10},
        {1, "1 main:stonePickaxe", {"3 main:stone*", "8 main:stick"}, "main:BronzeAge", 0},
        {1, "1 main:capsuleLargeTin", {"1 main:capsuleSmallTin", "24 main:tinIngot"}, "main:Hydraulics", 2},
        {2, "1 main:capsuleLargeLead", {"1 main:capsuleSmallLead", "24 main:leadIngot"}, "", 0},
        {2, "1 main:capsuleLargeLead", {"1 main:capsuleLargeTin", "32 main:leadIngot"}, "", 0},
        {1, "1 main:steamGenerator*",
         {"32 main:brick", "4 main:ironIngot", "1 main:battery", "3 main:glass*", "2 main:copperWire*",
          "2 main:fluidPipe*"},
         "", 0},
        {0, "3 main:bricks*", {"2 main:brick"}, "", 0},
        {0, "4 main:brick", {"1 main:clay*"}, "main:BrickByBrick", 4},
        {2, "32 main:quartzFork", {"1 main:quartz"}, "", 0},
        {2, "8 main:logicBox*", {"8 main:steelCasing*", "1 main:siliconSheet", "2 main:goldIngot"}, "", 0},
        {2, "1 main:memoryChip", {"3 main:siliconSheet", "1 main:goldIngot", "1 main:rubber"}, "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.output);
        const ItemRecipe* r = find(row.output, row.inputs[0]);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(static_cast<int>(r->identity.level), row.level);
        ASSERT_EQ(r->identity.inputs.size(), row.inputs.size());
        // Inputs are compared position by position, so reordering a recipe's inputs fails here
        // even if the amounts stay the same.
        for (size_t k = 0; k < row.inputs.size(); ++k) EXPECT_EQ(r->identity.inputs[k], stack(row.inputs[k]));
        EXPECT_EQ(r->achievementMilestone, row.milestone);
        if (*row.milestone) {
            EXPECT_EQ(r->achievementBit, row.bit);
        }
    }
    // Counts over the whole table, so an achievement added to or lost from a recipe outside the
    // sample is noticed too.
    int granting = 0;
    for (int id = 0; id < itemRecipeRegistry.getTotalRecipes(); ++id)
        granting += itemRecipeRegistry.getRecipeByID(uint32_t(id))->achievementMilestone.empty() ? 0 : 1;
    EXPECT_EQ(granting, 22);
}

TEST_F(ItemRecipeTest, DerivedRecipesSkipDyedAndCactusBlocks) {
    for (int id = 0; id < itemRecipeRegistry.getTotalRecipes(); ++id) {
        const ItemRecipe* r = itemRecipeRegistry.getRecipeByID(uint32_t(id));
        Block* made = r->identity.output.getBlock();
        Block* from = r->identity.inputs[0].getBlock();
        // Only a single-input recipe from block to block can be a derived bricks or stairs recipe;
        // getBlock() is null when a stack holds no block.
        if (!made || !from || r->identity.inputs.size() != 1) continue;
        if (made->getName() == from->getName() + "Bricks" || made->getName() == from->getName() + "Stairs") {
            EXPECT_FALSE(from->isDyedBlock()) << from->getName();
        }
    }
    // The loop would also pass if no stairs recipe had been derived at all, so one is looked up by
    // name: four stone give five stairs at level 1.
    const ItemRecipe* stairs = find("5 main:stoneStairs*", "4 main:stone*");
    ASSERT_NE(stairs, nullptr);
    EXPECT_EQ(static_cast<int>(stairs->identity.level), 1);
}

TEST_F(ItemRecipeTest, SearchByLevelAndQuery) {
    // The level is an upper limit and the empty query matches everything, so the highest level
    // returns the whole table.
    auto all = itemRecipeRegistry.search(ItemRecipe::Level::EngineeringTable, "");
    EXPECT_EQ(static_cast<int>(all.size()), itemRecipeRegistry.getTotalRecipes());
    auto manual = itemRecipeRegistry.search(ItemRecipe::Level::Manual, "");
    ASSERT_FALSE(manual.empty());
    for (size_t k = 0; k < manual.size(); ++k) {
        EXPECT_EQ(manual[k]->identity.level, ItemRecipe::Level::Manual);
        if (k) {
            // Strictly rising ids prove both the order and that no recipe is returned twice.
            EXPECT_LT(manual[k - 1]->identity.id, manual[k]->identity.id);
        }
    }
    // The construction table offers the hand recipes and its own, in id order.
    auto table = itemRecipeRegistry.search(ItemRecipe::Level::ConstructionTable, "");
    // Indexed by the numeric value of the level, which must therefore stay within 0 to 2. The
    // tallies from the full list then give the expected sizes of the two narrower searches.
    int levels[3] = {0, 0, 0};
    for (ItemRecipe* r : all) ++levels[static_cast<int>(r->identity.level)];
    ASSERT_GT(levels[1], 0);
    ASSERT_GT(levels[2], 0);
    EXPECT_EQ(static_cast<int>(table.size()), levels[0] + levels[1]);
    EXPECT_EQ(static_cast<int>(manual.size()), levels[0]);
    for (size_t k = 0; k < table.size(); ++k) {
        EXPECT_NE(table[k]->identity.level, ItemRecipe::Level::EngineeringTable);
        if (k) {
            EXPECT_LT(table[k - 1]->identity.id, table[k]->identity.id);
        }
    }
    // By output and by input, any case.
    auto leadCapsules = itemRecipeRegistry.search(ItemRecipe::Level::EngineeringTable, "LARGE LEAD");
    int made = 0;
    for (ItemRecipe* r : leadCapsules) made += r->identity.output == stack("1 main:capsuleLargeLead") ? 1 : 0;
    // Two recipes make this capsule, one from the small lead capsule and one from the large tin
    // one.
    EXPECT_EQ(made, 2);
    // Both of those recipes are level 2, so the same words find nothing one level lower.
    EXPECT_TRUE(itemRecipeRegistry.search(ItemRecipe::Level::ConstructionTable, "large lead").empty());
    auto byInput = itemRecipeRegistry.search(ItemRecipe::Level::EngineeringTable, "quartz fork");
    // The fork is an input of the clock, so finding the clock shows that inputs are searched as
    // well as outputs.
    bool clock = false;
    for (ItemRecipe* r : byInput) clock |= r->identity.output == stack("1 main:quartzClock*");
    EXPECT_TRUE(clock);
}

// Making recipes in a store: inputs drawn from the lowest slots, the output
// into partial stacks first, room judged before the inputs are taken.
TEST_F(ItemRecipeTest, MadeInAStore) {
    const ItemRecipe* sticks = find("8 main:stick", "1 main:planks*");
    const ItemRecipe* chisel = find("1 main:chisel", "4 main:stick");
    ASSERT_NE(sticks, nullptr);
    ASSERT_NE(chisel, nullptr);
    {
        // Slots 0 and 2 stay empty. The chisel needs four sticks: two empty slot 1, two more come
        // from slot 3 and leave one there. The pebble empties slot 4, and the chisel lands in slot
        // 0, the lowest empty slot.
        ItemStore store(5, ItemStore::Rules::any);
        store.setStackInSlot(1, stack("2 main:stick"));
        store.setStackInSlot(3, stack("3 main:stick"));
        store.setStackInSlot(4, stack("1 main:pebble*"));
        EXPECT_TRUE(chisel->canBeMadeIn(store));
        chisel->makeIn(store);
        EXPECT_TRUE(store.getStackInSlot(1).isEmpty());
        EXPECT_EQ(store.getStackInSlot(3), stack("1 main:stick"));
        EXPECT_TRUE(store.getStackInSlot(4).isEmpty());
        EXPECT_EQ(store.getStackInSlot(0), stack("1 main:chisel"));
        // One stick and no pebble remain, so a second chisel is out of reach.
        EXPECT_FALSE(chisel->canBeMadeIn(store));
    }
    {
        // Output of 8 sticks into partial stacks of 250 and 254.
        ItemStore store(3, ItemStore::Rules::any);
        // A stack of sticks holds up to 256, so the room is exactly eight: six go into slot 0 and
        // the remaining two into slot 2.
        store.setStackInSlot(0, stack("250 main:stick"));
        store.setStackInSlot(1, stack("1 main:planks*"));
        store.setStackInSlot(2, stack("254 main:stick"));
        EXPECT_TRUE(sticks->canBeMadeIn(store));
        sticks->makeIn(store);
        EXPECT_EQ(store.getStackInSlot(0), stack("256 main:stick"));
        EXPECT_EQ(store.getStackInSlot(2), stack("256 main:stick"));
        EXPECT_TRUE(store.getStackInSlot(1).isEmpty());
    }
    {
        // No empty slot: the planks' slot that would be freed does not count.
        ItemStore store(2, ItemStore::Rules::any);
        // The stick stack is full, so the output could only go where the planks lie now.
        store.setStackInSlot(0, stack("256 main:stick"));
        store.setStackInSlot(1, stack("1 main:planks*"));
        EXPECT_FALSE(sticks->canBeMadeIn(store));
        // A one-to-a-stack output never joins an occupied slot.
        store.setStackInSlot(0, stack("4 main:stick"));
        store.setStackInSlot(1, stack("1 main:pebble*"));
        EXPECT_FALSE(chisel->canBeMadeIn(store));
    }
    {
        // A charged battery is not the battery a recipe takes.
        const ItemRecipe* steam = find("1 main:steamGenerator*", "32 main:brick");
        ASSERT_NE(steam, nullptr);
        ItemStore store(8, ItemStore::Rules::any);
        for (const ItemStack& input : steam->identity.inputs) {
            // The recipe is const, so the store is handed a copy and the recipe's own input stays
            // unchanged.
            ItemStack copy = input;
            store.insertStack(copy);
        }
        // Makes sure that one slot is empty for the generator, so the later refusal cannot come
        // from a lack of room.
        store.setStackInSlot(7, ItemStack());
        EXPECT_TRUE(steam->canBeMadeIn(store));
        for (int slot = 0; slot < 8; ++slot) {
            ItemStack s = store.getStackInSlot(slot);
            // The cast gives null for a stack of another kind, so only the battery is charged.
            if (auto* battery = s.getItemAs<Battery>()) {
                battery->pushEnergy(s, 1);
                // The charge was added to a local copy of the stack and reaches the store only by
                // being written back.
                store.setStackInSlot(slot, s);
            }
        }
        // One unit of energy is enough for the battery to stop matching, while every other input
        // is still present in full.
        EXPECT_FALSE(steam->canBeMadeIn(store));
    }
}

} // namespace item_recipe_test
