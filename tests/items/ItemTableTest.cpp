// The item table: every registration in its order, with its kind, display
// name and stack size, and the registry's listing of all stacks.
#include <functional>
#include <typeinfo>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ItemTableSuite.h"

#include "blocks/BlockRegistry.h"
#include "content/FluidRegistry.h"
#include "items/Axe.h"
#include "items/Backpack.h"
#include "items/Battery.h"
#include "items/BlackHoleBattery.h"
#include "items/BlockItem.h"
#include "items/Capsule.h"
#include "items/CheatBattery.h"
#include "items/CheatCapsule.h"
#include "items/CheatCoolant.h"
#include "items/CheatFertilizer.h"
#include "items/Chisel.h"
#include "items/Coil.h"
#include "items/Compost.h"
#include "items/Dye.h"
#include "items/ElectricDrill.h"
#include "items/Fan.h"
#include "items/FissionCell.h"
#include "items/Food.h"
#include "items/HeatSink.h"
#include "items/ItemRegistry.h"
#include "items/Jetpack.h"
#include "items/MachineUpgrade.h"
#include "items/MemoryChip.h"
#include "items/NavItem.h"
#include "items/Pickaxe.h"
#include "items/PlutoniumCaptureCell.h"
#include "items/Rake.h"
#include "items/Shoes.h"

namespace item_table_test {

// One expected registration: the item's full name and the name of its kind class.
// EveryRegistrationInOrderWithItsKind uses the name twice, once against the registry's order and
// once as a lookup key, and hands the kind to isKind, so a kind spelled differently from the keys
// there fails its row. AllStacksListTheTableThenTheBlocks reads just the names.
struct Row {
    const char* name;
    const char* kind;
};

// A row's position is part of the expectation: row k is compared with the k-th registered name. An
// item registered between main:stick and main:brick, for instance, needs its row at index 2.
// main:block has to stay at index 0, because AllStacksListTheTableThenTheBlocks skips exactly that
// row. The table holds 124 rows and that test counts 123 of them with a literal, so adding an item
// means changing both.
const Row table[] = {
    {"main:block", "BlockItem"},
    {"main:stick", "BasicItem"},
    {"main:brick", "BasicItem"},
    {"main:ironIngot", "BasicItem"},
    {"main:copperIngot", "BasicItem"},
    {"main:leadIngot", "BasicItem"},
    {"main:tinIngot", "BasicItem"},
    {"main:silverIngot", "BasicItem"},
    {"main:nickelIngot", "BasicItem"},
    {"main:goldIngot", "BasicItem"},
    {"main:steelIngot", "BasicItem"},
    {"main:tinCopperBundle", "BasicItem"},
    {"main:brassCopperBundle", "BasicItem"},
    {"main:brassIngot", "BasicItem"},
    {"main:bronzeIngot", "BasicItem"},
    {"main:siliconIngot", "BasicItem"},
    {"main:ironDust", "BasicItem"},
    {"main:copperDust", "BasicItem"},
    {"main:leadDust", "BasicItem"},
    {"main:tinDust", "BasicItem"},
    {"main:silverDust", "BasicItem"},
    {"main:nickelDust", "BasicItem"},
    {"main:goldDust", "BasicItem"},
    {"main:steelDust", "BasicItem"},
    {"main:brassDust", "BasicItem"},
    {"main:bronzeDust", "BasicItem"},
    {"main:uraniumDust", "BasicItem"},
    {"main:siliconDust", "BasicItem"},
    {"main:blueDye", "Dye"},
    {"main:redDye", "Dye"},
    {"main:greenDye", "Dye"},
    {"main:limeDye", "Dye"},
    {"main:darkGreenDye", "Dye"},
    {"main:yellowGreenDye", "Dye"},
    {"main:yellowDye", "Dye"},
    {"main:brownDye", "Dye"},
    {"main:blackDye", "Dye"},
    {"main:magentaDye", "Dye"},
    {"main:cyanDye", "Dye"},
    {"main:lightRedDye", "Dye"},
    {"main:lightYellowDye", "Dye"},
    {"main:coralDye", "Dye"},
    {"main:orangeDye", "Dye"},
    {"main:darkYellowDye", "Dye"},
    {"main:tealDye", "Dye"},
    {"main:darkBlueDye", "Dye"},
    {"main:pinkDye", "Dye"},
    {"main:darkPinkDye", "Dye"},
    {"main:redOrangeDye", "Dye"},
    {"main:darkRedDye", "Dye"},
    {"main:darkBrownDye", "Dye"},
    {"main:violetDye", "Dye"},
    {"main:purpleDye", "Dye"},
    {"main:whiteDye", "Dye"},
    {"main:wheat", "BasicItem"},
    {"main:rubberTreeSap", "BasicItem"},
    {"main:rubber", "BasicItem"},
    {"main:quartz", "BasicItem"},
    {"main:steelClaws", "BasicItem"},
    {"main:emerald", "BasicItem"},
    {"main:laser", "BasicItem"},
    {"main:flour", "BasicItem"},
    {"main:dough", "BasicItem"},
    {"main:chisel", "Chisel"},
    {"main:basicAxe", "Axe"},
    {"main:stoneAxe", "Axe"},
    {"main:bronzeAxe", "Axe"},
    {"main:ironAxe", "Axe"},
    {"main:steelAxe", "Axe"},
    {"main:diamondAxe", "Axe"},
    {"main:stonePickaxe", "Pickaxe"},
    {"main:bronzePickaxe", "Pickaxe"},
    {"main:ironPickaxe", "Pickaxe"},
    {"main:steelPickaxe", "Pickaxe"},
    {"main:diamondPickaxe", "Pickaxe"},
    {"main:capsuleSmallTin", "Capsule"},
    {"main:capsuleLargeTin", "Capsule"},
    {"main:capsuleSmallLead", "Capsule"},
    {"main:capsuleLargeLead", "Capsule"},
    {"main:charcoal", "BasicItem"},
    {"main:coal", "BasicItem"},
    {"main:screwdriver", "BasicItem"},
    {"main:battery", "Battery"},
    {"main:coil", "Coil"},
    {"main:diamond", "BasicItem"},
    {"main:speedUpgrade", "MachineUpgrade"},
    {"main:efficiencyUpgrade", "MachineUpgrade"},
    {"main:electricDrill", "ElectricDrill"},
    {"main:rake", "Rake"},
    {"main:blackHoleBattery", "BlackHoleBattery"},
    {"main:cheatBattery", "CheatBattery"},
    {"main:waterCheatCapsule", "CheatCapsule"},
    {"main:petrolCheatCapsule", "CheatCapsule"},
    {"main:oilCheatCapsule", "CheatCapsule"},
    {"main:refuCheatCapsule", "CheatCapsule"},
    {"main:plutoniumCheatCapsule", "CheatCapsule"},
    {"main:cheatCoolant", "CheatCoolant"},
    {"main:heatSink", "HeatSink"},
    {"main:uraniumFissionCell", "FissionCell"},
    {"main:plutoniumFissionCell", "FissionCell"},
    {"main:turbine", "BasicItem"},
    {"main:alternator", "BasicItem"},
    {"main:fan1", "Fan"},
    {"main:siliconSheet", "BasicItem"},
    {"main:cheatFertilizer", "CheatFertilizer"},
    {"main:cheatGrower", "BasicItem"},
    {"main:quartzFork", "BasicItem"},
    {"main:paperSheet", "BasicItem"},
    {"main:compass", "BasicItem"},
    {"main:carvedMap", "NavItem"},
    {"main:paperMap", "NavItem"},
    {"main:cheatMap", "NavItem"},
    {"main:jetpack", "Jetpack"},
    {"main:woodPulp", "BasicItem"},
    {"main:mushroomLeather", "BasicItem"},
    {"main:runningShoes", "Shoes"},
    {"main:plutoniumCaptureCell", "PlutoniumCaptureCell"},
    {"main:memoryChip", "MemoryChip"},
    {"main:backpack", "Backpack"},
    {"main:apple", "Food"},
    {"main:bakedApple", "Food"},
    {"main:cookedMushroom", "Food"},
    {"main:bread", "Food"},
    {"main:compost", "Compost"}};

// Whether the item is an object of the named kind class (exactly that
// class for the plain items, since the others derive from it).
bool isKind(Item* item, const std::string& kind) {
    // Built on the first call and reused for later rows. The casts also accept classes derived
    // from the named one, while typeid compares the exact dynamic type, so a Dye fails the
    // "BasicItem" check although it derives from that class. A null item gives false from the
    // casts but makes typeid throw std::bad_typeid, so callers rule out null first. A new kind in
    // the table needs an entry here.
    static const std::map<std::string, std::function<bool(Item*)>> checks = {
        {"BlockItem", [](Item* i) { return dynamic_cast<BlockItem*>(i) != nullptr; }},
        {"BasicItem", [](Item* i) { return typeid(*i) == typeid(BasicItem); }},
        {"Dye", [](Item* i) { return dynamic_cast<Dye*>(i) != nullptr; }},
        {"Chisel", [](Item* i) { return dynamic_cast<Chisel*>(i) != nullptr; }},
        {"Axe", [](Item* i) { return dynamic_cast<Axe*>(i) != nullptr; }},
        {"Pickaxe", [](Item* i) { return dynamic_cast<Pickaxe*>(i) != nullptr; }},
        {"Capsule", [](Item* i) { return dynamic_cast<Capsule*>(i) != nullptr; }},
        {"Battery", [](Item* i) { return dynamic_cast<Battery*>(i) != nullptr; }},
        {"Coil", [](Item* i) { return dynamic_cast<Coil*>(i) != nullptr; }},
        {"MachineUpgrade", [](Item* i) { return dynamic_cast<MachineUpgrade*>(i) != nullptr; }},
        {"ElectricDrill", [](Item* i) { return dynamic_cast<ElectricDrill*>(i) != nullptr; }},
        {"Rake", [](Item* i) { return dynamic_cast<Rake*>(i) != nullptr; }},
        {"BlackHoleBattery", [](Item* i) { return dynamic_cast<BlackHoleBattery*>(i) != nullptr; }},
        {"CheatBattery", [](Item* i) { return dynamic_cast<CheatBattery*>(i) != nullptr; }},
        {"CheatCapsule", [](Item* i) { return dynamic_cast<CheatCapsule*>(i) != nullptr; }},
        {"CheatCoolant", [](Item* i) { return dynamic_cast<CheatCoolant*>(i) != nullptr; }},
        {"HeatSink", [](Item* i) { return dynamic_cast<HeatSink*>(i) != nullptr; }},
        {"FissionCell", [](Item* i) { return dynamic_cast<FissionCell*>(i) != nullptr; }},
        {"Fan", [](Item* i) { return dynamic_cast<Fan*>(i) != nullptr; }},
        {"CheatFertilizer", [](Item* i) { return dynamic_cast<CheatFertilizer*>(i) != nullptr; }},
        {"NavItem", [](Item* i) { return dynamic_cast<NavItem*>(i) != nullptr; }},
        {"Jetpack", [](Item* i) { return dynamic_cast<Jetpack*>(i) != nullptr; }},
        {"Shoes", [](Item* i) { return dynamic_cast<Shoes*>(i) != nullptr; }},
        {"PlutoniumCaptureCell", [](Item* i) { return dynamic_cast<PlutoniumCaptureCell*>(i) != nullptr; }},
        {"MemoryChip", [](Item* i) { return dynamic_cast<MemoryChip*>(i) != nullptr; }},
        {"Backpack", [](Item* i) { return dynamic_cast<Backpack*>(i) != nullptr; }},
        {"Food", [](Item* i) { return dynamic_cast<Food*>(i) != nullptr; }},
        {"Compost", [](Item* i) { return dynamic_cast<Compost*>(i) != nullptr; }},
    };
    // A kind without an entry gives false, so a misspelt kind in the table shows up as a failed
    // expectation. The && keeps the end iterator from being dereferenced in that case.
    auto found = checks.find(kind);
    return found != checks.end() && found->second(item);
}

// Adds nothing to the shared suite and gives these tests their own suite name. The bodies read
// itemRegistry and blockRegistry without registering anything, so both have to be filled before a
// body starts.
class ItemTableTest : public testutil::ItemTableSuite {};

// Checks the registry from two sides: the ordered list of names must match the table position by
// position, and each name must also lead back to an item that reports the same name and has the
// right class.
TEST_F(ItemTableTest, EveryRegistrationInOrderWithItsKind) {
    const std::vector<std::string>& names = itemRegistry.getNamesInOrder();
    // Both counts are fatal assertions placed before the loop, because names[k] is indexed up to
    // the table's size. With a registration missing, the last index would read past the end of the
    // list.
    ASSERT_EQ(itemRegistry.getTotalItems(), std::size(table));
    ASSERT_EQ(names.size(), std::size(table));
    // The name and kind checks in the loop are not fatal, so two swapped registrations are
    // reported as two rows in one run, each traced with the name the table expects there.
    for (size_t k = 0; k < std::size(table); ++k) {
        SCOPED_TRACE(table[k].name);
        EXPECT_EQ(names[k], table[k].name);
        Item* item = itemRegistry.getItemByName(table[k].name);
        // Fatal because the next lines dereference the item, and so does isKind for the plain
        // items.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getName(), table[k].name);
        EXPECT_TRUE(isKind(item, table[k].kind)) << "expected a " << table[k].kind;
    }
}

// Display names and stack sizes of a sample of every kind: fixed texts,
// texts made from the kind's settings, and the stack sizes kinds choose.
TEST_F(ItemTableTest, DisplayNamesAndStackSizes) {
    // The display name is compared as a whole, including case and hyphens, so "Speed upgrade" with
    // a small u is a deliberate expectation.
    struct Case {
        const char* name;
        const char* displayName;
        int maxStack;
    };
    // Neither column can be worked out from the item name or class alone. yellowGreenDye shows a
    // space where redOrangeDye shows a hyphen, and refuCheatCapsule reads "Refined Uranium Cheat
    // Capsule". The screwdriver and the cheat grower are both plain BasicItems in the table above,
    // yet one stacks to 1 and the other to 256.
    const Case cases[] = {
        {"main:stick", "Stick", 256},
        {"main:tinCopperBundle", "Tin-copper Bundle", 256},
        {"main:yellowGreenDye", "Yellow Green Dye", 256},
        {"main:redOrangeDye", "Red-Orange Dye", 256},
        {"main:screwdriver", "Screwdriver", 1},
        {"main:chisel", "Chisel", 1},
        {"main:diamondAxe", "Diamond Axe", 1},
        {"main:stonePickaxe", "Stone Pickaxe", 1},
        {"main:capsuleSmallTin", "Small Tin Capsule", 1},
        {"main:capsuleLargeLead", "Large Lead Capsule", 1},
        {"main:battery", "Battery", 1},
        {"main:coil", "Coil", 256},
        {"main:speedUpgrade", "Speed upgrade", 64},
        {"main:efficiencyUpgrade", "Efficiency upgrade", 64},
        {"main:electricDrill", "Electric Drill", 1},
        {"main:rake", "Rake", 1},
        {"main:blackHoleBattery", "Black Hole Battery", 1},
        {"main:cheatBattery", "Cheat Battery", 1},
        {"main:refuCheatCapsule", "Refined Uranium Cheat Capsule", 1},
        {"main:oilCheatCapsule", "Crude Oil Cheat Capsule", 1},
        {"main:cheatCoolant", "Cheat Coolant", 1},
        {"main:heatSink", "Heat Sink", 1},
        {"main:uraniumFissionCell", "Uranium Fission Cell", 1},
        {"main:fan1", "Fan Lv. 1", 1},
        {"main:cheatFertilizer", "Cheat Fertilizer", 1},
        {"main:cheatGrower", "Cheat Plant Grower", 256},
        {"main:paperMap", "Paper Map", 1},
        {"main:jetpack", "Jetpack", 1},
        {"main:runningShoes", "Running Shoes", 1},
        {"main:plutoniumCaptureCell", "Plutonium Capture Cell", 1},
        {"main:memoryChip", "Memory Chip", 1},
        {"main:backpack", "Backpack", 1},
        {"main:bakedApple", "Baked Apple", 256},
        {"main:compost", "Compost", 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemStack stack(c.name, 1);
        // Stops the test before an empty stack is asked for its name and limit, which is where a
        // name that yields no item would otherwise lead.
        ASSERT_FALSE(stack.isEmpty());
        // Both values are read through the stack, not from the item, so the check covers what code
        // holding an ItemStack gets to see.
        EXPECT_EQ(stack.getDisplayName(), c.displayName);
        EXPECT_EQ(stack.getMaxStackSize(), c.maxStack);
    }
}

// The settings the kinds are built with, where the table gives them.
TEST_F(ItemTableTest, KindSettings) {
    // Grinding is asked of the item without a cast, unlike most settings below, which belong to
    // one kind and need its class.
    EXPECT_EQ(ItemStack("main:wheat", 1).getItem()->getGrindsToName(), "main:flour");
    EXPECT_EQ(ItemStack("main:stick", 1).getItem()->getGrindsToName(), "");
    // The lookups in this test are dereferenced without a null check, so the names used must be
    // registered. A registered item of the wrong class makes the reference cast throw
    // std::bad_cast, which fails the test instead of reading a wrong object.
    auto* speed = itemRegistry.getItemByName("main:speedUpgrade");
    EXPECT_EQ(dynamic_cast<MachineUpgrade&>(*speed).getSpeed(), 4);
    EXPECT_EQ(dynamic_cast<MachineUpgrade&>(*itemRegistry.getItemByName("main:efficiencyUpgrade")).getEfficiency(), 1);
    // Bread carries two separate step counts, and here the second is four times the first.
    // Checking both catches the two settings being passed in the wrong order.
    EXPECT_EQ(dynamic_cast<Food&>(*itemRegistry.getItemByName("main:bread")).getFeedingSteps(), 18000u);
    EXPECT_EQ(dynamic_cast<Food&>(*itemRegistry.getItemByName("main:bread")).getDecompositionSteps(), 72000u);
    // The colour is the item name without the "main:" prefix and the "Dye" ending:
    // main:darkBlueDye gives darkBlue. The icon below likewise drops the prefix, so main:ironIngot
    // gives ironIngot.
    EXPECT_EQ(dynamic_cast<Dye&>(*itemRegistry.getItemByName("main:darkBlueDye")).getColor(), "darkBlue");
    EXPECT_EQ(dynamic_cast<BasicItem&>(*itemRegistry.getItemByName("main:ironIngot")).getIcon(), "ironIngot");
    // The use limit belongs to the single tool and not to its class: 4096 for this pickaxe,
    // against the 128 at which the stone pickaxe stops in ItemUseTest.
    EXPECT_EQ(dynamic_cast<Pickaxe&>(*itemRegistry.getItemByName("main:diamondPickaxe")).getMaxUses(), 4096u);
    EXPECT_EQ(dynamic_cast<Axe&>(*itemRegistry.getItemByName("main:basicAxe")).getMaxUses(), 8u);
    // The three map items share the class NavItem, so the kind check cannot tell them apart; the
    // level can. The same holds for the fuel of the two fission cells below.
    EXPECT_EQ(dynamic_cast<NavItem&>(*itemRegistry.getItemByName("main:cheatMap")).getMapLevel(),
              IEquipment::MapLevel::Cheat);
    EXPECT_EQ(dynamic_cast<FissionCell&>(*itemRegistry.getItemByName("main:plutoniumFissionCell")).getFuel(),
              "main:plutonium");
}

// All stacks: the 123 kinds but the block item, in registration order, one
// item each without state, then the blocks.
TEST_F(ItemTableTest, AllStacksListTheTableThenTheBlocks) {
    // Starts empty, so its size after the call is exactly what the registry listed.
    std::vector<ItemStack> all;
    itemRegistry.getAllStacks(all);
    // Blocks are counted at run time, so adding a block does not break this test, while adding an
    // item does until the 123 is raised.
    size_t blocks = 0;
    blockRegistry.forEachBlock([&](Block&) { ++blocks; });
    // Fatal because the loop below indexes the first 123 entries without a further check.
    ASSERT_EQ(all.size(), 123 + blocks);
    for (size_t k = 0; k < 123; ++k) {
        // The offset of one skips main:block at the head of the table: all[0] is table[1],
        // main:stick, and all[122] is table[123], main:compost.
        EXPECT_EQ(all[k].getItem()->getName(), table[k + 1].name);
        EXPECT_EQ(all[k].getStackSize(), 1);
        EXPECT_EQ(all[k].getConstStatePtr(), nullptr);
    }
    // Each entry after the items must resolve to a block. Which block it is, and in what order
    // they come, is left open here.
    for (size_t k = 123; k < all.size(); ++k)
        EXPECT_NE(all[k].getBlock(), nullptr);
}

} // namespace item_table_test
