/*
 * Keeps item kinds in a table that owns them, plus a list of names that remembers their order.
 * registerAllItems fills both through registerItem and add; lookups then read the table, while
 * listings walk the names and fetch each kind from the table. Both must change together, since a
 * listing takes it for granted that a listed name has a kind. Stacks hold plain pointers to kinds,
 * so replacing a kind or calling shutdown ends the life of what those pointers refer to.
 */
#include "items/ItemRegistry.h"

#include "blocks/BlockRegistry.h"
#include "items/Axe.h"
#include "items/Backpack.h"
#include "items/BasicItem.h"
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
#include "items/Item.h"
#include "items/ItemStack.h"
#include "items/Jetpack.h"
#include "items/MachineUpgrade.h"
#include "items/MemoryChip.h"
#include "items/NavItem.h"
#include "items/Pickaxe.h"
#include "items/PlutoniumCaptureCell.h"
#include "items/Rake.h"
#include "items/Shoes.h"

// Empty until registerAllItems has run; a stack made by name before that finds no kind and comes
// out empty.
ItemRegistry itemRegistry;

ItemRegistry::ItemRegistry() = default;
// Constructor and destructor are defined here rather than in the header because destroying the
// owned kinds needs the full Item type, which the header only declares.
ItemRegistry::~ItemRegistry() = default;

// The name is copied into the table and then moved into the order list if it is new. Filing
// "main:stick" twice thus leaves one list entry at its first place and the second kind in the
// table; pushing the name both times would make listings show the item twice.
void ItemRegistry::add(std::string name, std::unique_ptr<Item> kind) {
    auto [at, inserted] = items.insert_or_assign(name, std::move(kind));
    if (inserted)
        order.push_back(std::move(name));
}

// The table's hash and comparison accept a string_view, so no std::string is built for a lookup.
// The kind stays owned by the table.
Item* ItemRegistry::getItemByName(std::string_view name) const {
    auto found = items.find(name);
    return found == items.end() ? nullptr : found->second.get();
}

// Appends to the list without clearing it. The find needs no check, because add puts each listed
// name in the table and shutdown empties both.
void ItemRegistry::getAllStacks(std::vector<ItemStack>& out) const {
    for (const std::string& name : order)
        if (name != "main:block")
            out.emplace_back(items.find(name)->second.get(), 1);
    // A "main:block" stack made above would carry no state and so name no block. The block
    // registry supplies the block stacks instead, so it has to be filled before this is called.
    blockRegistry.getAllStacks(out);
}

// The order of the calls is the order in which getAllStacks and getNamesInOrder give the kinds, so
// moving a line moves the item there. A name used a second time raises no error: the later kind
// replaces the earlier one. The helpers rearrange their arguments for the kinds' constructors and
// add the icon made from the name.
void ItemRegistry::registerAllItems() {
    using Icon = BasicItem;
    // Hands back the new kind so that a table line can go on to configure it, as wheat and the
    // screwdriver do.
    auto basic = [this](const char* name, const char* displayName) {
        return registerItem<BasicItem>(name, displayName, Icon::iconOf(name));
    };
    auto dye = [this](const char* name, const char* color, const char* displayName) {
        registerItem<Dye>(name, color, displayName, Icon::iconOf(name));
    };
    // The uses and the power are both numbers and convert into each other implicitly, so swapped
    // arguments can still compile.
    auto axe = [this](const char* name, uint32_t maxUses, float power, const char* displayName) {
        registerItem<Axe>(name, Icon::iconOf(name), maxUses, power, displayName);
    };
    auto pickaxe = [this](const char* name, uint32_t maxUses, float power, const char* displayName, bool excludesOres) {
        registerItem<Pickaxe>(name, Icon::iconOf(name), maxUses, power, displayName, excludesOres);
    };
    auto capsule = [this](const char* name, CapsuleSize size, CapsuleTier tier) {
        registerItem<Capsule>(name, size, tier, Icon::iconOf(name));
    };
    auto cheatCapsule = [this](const char* name, const char* fluid) {
        registerItem<CheatCapsule>(name, fluid, Icon::iconOf(name));
    };
    auto food = [this](const char* name, const char* displayName, uint32_t feeding, uint64_t decomposition) {
        registerItem<Food>(name, displayName, Icon::iconOf(name), feeding, decomposition);
    };

    registerItem<BlockItem>("main:block");
    basic("main:stick", "Stick");
    basic("main:brick", "Brick");
    basic("main:ironIngot", "Iron Ingot");
    basic("main:copperIngot", "Copper Ingot");
    basic("main:leadIngot", "Lead Ingot");
    basic("main:tinIngot", "Tin Ingot");
    basic("main:silverIngot", "Silver Ingot");
    basic("main:nickelIngot", "Nickel Ingot");
    basic("main:goldIngot", "Gold Ingot");
    basic("main:steelIngot", "Steel Ingot");
    basic("main:tinCopperBundle", "Tin-copper Bundle");
    basic("main:brassCopperBundle", "Brass-copper Bundle");
    basic("main:brassIngot", "Brass Ingot");
    basic("main:bronzeIngot", "Bronze Ingot");
    basic("main:siliconIngot", "Silicon Ingot");
    basic("main:ironDust", "Iron Dust");
    basic("main:copperDust", "Copper Dust");
    basic("main:leadDust", "Lead Dust");
    basic("main:tinDust", "Tin Dust");
    basic("main:silverDust", "Silver Dust");
    basic("main:nickelDust", "Nickel Dust");
    basic("main:goldDust", "Gold Dust");
    basic("main:steelDust", "Steel Dust");
    basic("main:brassDust", "Brass Dust");
    basic("main:bronzeDust", "Bronze Dust");
    basic("main:uraniumDust", "Uranium Dust");
    basic("main:siliconDust", "Silicon Dust");
    dye("main:blueDye", "blue", "Blue Dye");
    dye("main:redDye", "red", "Red Dye");
    dye("main:greenDye", "green", "Green Dye");
    dye("main:limeDye", "lime", "Lime Dye");
    dye("main:darkGreenDye", "darkGreen", "Dark Green Dye");
    dye("main:yellowGreenDye", "yellowGreen", "Yellow Green Dye");
    dye("main:yellowDye", "yellow", "Yellow Dye");
    dye("main:brownDye", "brown", "Brown Dye");
    dye("main:blackDye", "black", "Black Dye");
    dye("main:magentaDye", "magenta", "Magenta Dye");
    dye("main:cyanDye", "cyan", "Cyan Dye");
    dye("main:lightRedDye", "lightRed", "Light Red Dye");
    dye("main:lightYellowDye", "lightYellow", "Light Yellow Dye");
    dye("main:coralDye", "coral", "Coral Dye");
    dye("main:orangeDye", "orange", "Orange Dye");
    dye("main:darkYellowDye", "darkYellow", "Dark Yellow Dye");
    dye("main:tealDye", "teal", "Teal Dye");
    dye("main:darkBlueDye", "darkBlue", "Dark Blue Dye");
    dye("main:pinkDye", "pink", "Pink Dye");
    dye("main:darkPinkDye", "darkPink", "Dark Pink Dye");
    dye("main:redOrangeDye", "redOrange", "Red-Orange Dye");
    dye("main:darkRedDye", "darkRed", "Dark Red Dye");
    dye("main:darkBrownDye", "darkBrown", "Dark Brown Dye");
    dye("main:violetDye", "violet", "Violet Dye");
    dye("main:purpleDye", "purple", "Purple Dye");
    dye("main:whiteDye", "white", "White Dye");
    // Flour is registered further down, so grindsTo is given a name and not a pointer: a lookup of
    // "main:flour" at this point would still return null.
    basic("main:wheat", "Wheat")->grindsTo("main:flour");
    basic("main:rubberTreeSap", "Rubber Tree Sap");
    basic("main:rubber", "Rubber");
    basic("main:quartz", "Quartz");
    basic("main:steelClaws", "Steel Claws");
    basic("main:emerald", "Emerald");
    basic("main:laser", "Laser");
    basic("main:flour", "Flour");
    basic("main:dough", "Dough");
    registerItem<Chisel>("main:chisel");
    // Power doubles from one axe to the next, 1 to 32, while the uses grow unevenly: 8, 32, 64,
    // 128, 512, 2048.
    axe("main:basicAxe", 8, 1.0f, "Basic Axe");
    axe("main:stoneAxe", 32, 2.0f, "Stone Axe");
    axe("main:bronzeAxe", 64, 4.0f, "Bronze Axe");
    axe("main:ironAxe", 128, 8.0f, "Iron Axe");
    axe("main:steelAxe", 512, 16.0f, "Steel Axe");
    axe("main:diamondAxe", 2048, 32.0f, "Diamond Axe");
    // The last argument, excludesOres, is true for the stone pickaxe alone.
    pickaxe("main:stonePickaxe", 128, 2.0f, "Stone Pickaxe", true);
    pickaxe("main:bronzePickaxe", 256, 4.0f, "Bronze Pickaxe", false);
    pickaxe("main:ironPickaxe", 512, 8.0f, "Iron Pickaxe", false);
    pickaxe("main:steelPickaxe", 1024, 16.0f, "Steel Pickaxe", false);
    pickaxe("main:diamondPickaxe", 4096, 32.0f, "Diamond Pickaxe", false);
    capsule("main:capsuleSmallTin", CapsuleSize::Small, CapsuleTier::Tin);
    capsule("main:capsuleLargeTin", CapsuleSize::Large, CapsuleTier::Tin);
    capsule("main:capsuleSmallLead", CapsuleSize::Small, CapsuleTier::Lead);
    capsule("main:capsuleLargeLead", CapsuleSize::Large, CapsuleTier::Lead);
    basic("main:charcoal", "Charcoal");
    basic("main:coal", "Coal");
    // With a maximum of 1, a slot holding one screwdriver has 1 - 1 = 0 places left, so a second
    // one does not merge into it.
    basic("main:screwdriver", "Screwdriver")->setMaxStackSize(1);
    registerItem<Battery>("main:battery");
    registerItem<Coil>("main:coil");
    basic("main:diamond", "Diamond");
    registerItem<MachineUpgrade>("main:speedUpgrade", "Speed upgrade", "speedUpgrade", 4, 0);
    registerItem<MachineUpgrade>("main:efficiencyUpgrade", "Efficiency upgrade", "efficiencyUpgrade", 0, 1);
    registerItem<ElectricDrill>("main:electricDrill");
    registerItem<Rake>("main:rake");
    registerItem<BlackHoleBattery>("main:blackHoleBattery");
    registerItem<CheatBattery>("main:cheatBattery");
    cheatCapsule("main:waterCheatCapsule", "main:water");
    cheatCapsule("main:petrolCheatCapsule", "main:petrol");
    cheatCapsule("main:oilCheatCapsule", "main:oil");
    cheatCapsule("main:refuCheatCapsule", "main:refu");
    cheatCapsule("main:plutoniumCheatCapsule", "main:plutonium");
    registerItem<CheatCoolant>("main:cheatCoolant");
    registerItem<HeatSink>("main:heatSink");
    registerItem<FissionCell>("main:uraniumFissionCell", "Uranium Fission Cell", "uraniumFissionCell", "main:refu",
                              700, 360);
    registerItem<FissionCell>("main:plutoniumFissionCell", "Plutonium Fission Cell", "plutoniumFissionCell",
                              "main:plutonium", 3500, 180);
    basic("main:turbine", "Turbine");
    basic("main:alternator", "Alternator");
    registerItem<Fan>("main:fan1", "Fan Lv. 1", "fan1", 0.1f);
    basic("main:siliconSheet", "Silicon Sheet");
    registerItem<CheatFertilizer>("main:cheatFertilizer");
    basic("main:cheatGrower", "Cheat Plant Grower");
    basic("main:quartzFork", "Quartz Fork");
    basic("main:paperSheet", "Paper Sheet");
    basic("main:compass", "Compass");
    registerItem<NavItem>("main:carvedMap", "Carved Map", "carvedMap", IEquipment::MapLevel::Carved);
    registerItem<NavItem>("main:paperMap", "Paper Map", "paperMap", IEquipment::MapLevel::Paper);
    registerItem<NavItem>("main:cheatMap", "Cheat Map", "cheatMap", IEquipment::MapLevel::Cheat);
    registerItem<Jetpack>("main:jetpack");
    basic("main:woodPulp", "Wood Pulp");
    basic("main:mushroomLeather", "Mushroom Leather");
    registerItem<Shoes>("main:runningShoes", "Running Shoes", "runningShoes", 5184000, 0.03f);
    registerItem<PlutoniumCaptureCell>("main:plutoniumCaptureCell");
    registerItem<MemoryChip>("main:memoryChip");
    registerItem<Backpack>("main:backpack");
    food("main:apple", "Apple", 7200, 3600);
    food("main:bakedApple", "Baked Apple", 10800, 3600);
    food("main:cookedMushroom", "Cooked Mushroom", 1800, 1800);
    food("main:bread", "Bread", 18000, 72000);
    registerItem<Compost>("main:compost");
}

// Stacks with a state must be gone before this runs: their destructor asks the kind to destroy the
// state, and the kind no longer exists afterwards. A later call, or the registry's own destructor,
// finds nothing left to destroy.
void ItemRegistry::shutdown() {
    items.clear();
    order.clear();
}
