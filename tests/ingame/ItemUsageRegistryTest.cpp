// The usage help over the game's own tables: for items of every kind the
// providers answer for, the panels of each list (caption and demonstration
// slots, in order) against the same walk done here over the recipe, rule,
// reaction and item tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "content/ChemicalReactionRegistry.h"
#include "content/FuelRuleRegistry.h"
#include "content/ItemRecipe.h"
#include "content/ItemRecipeRegistry.h"
#include "content/MaceratorRuleRegistry.h"
#include "content/SmeltingRuleRegistry.h"
#include "gui/ToolTip.h"
#include "gui/widgets/BatteryView.h"
#include "gui/widgets/FluidLevelIndicator.h"
#include "gui/widgets/UsageDemoSlot.h"
#include "ingame/ItemUsageRegistry.h"
#include "ingame/ItemUsageRequest.h"
#include "ingame/MachineUsageHeader.h"
#include "ingame/MiningRigUsageProvider.h"
#include "ingame/ProcessUsageProvider.h"
#include "items/IEnergyContainingItem.h"
#include "items/IEquipment.h"
#include "items/IFluidContainingItem.h"
#include "items/INuclearReactorComponent.h"
#include "items/Item.h"
#include "items/ItemRegistry.h"
#include "items/MachineUpgrade.h"
#include "support/NetworkFixtures.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"

namespace item_usage_registry_test {

using Stacks = std::vector<ItemStack>;

// "main:coal" is one item, "main:ironOre*" one block.
ItemStack stackOf(std::string name) {
    // The star is only a marker and is cut off before the lookup: "main:ironOre*" asks the block
    // registry for "main:ironOre". The name must not be empty, since its last character is read.
    if (name.back() == '*') {
        name.pop_back();
        return blockRegistry.getBlockByName(name).toItemStack(1);
    }
    return ItemStack(name, 1);
}

// "<count> <item or block name>", with the slot's extra tool tip line in brackets; "-" for an empty slot.
std::string slotText(const ItemStack& stack, const std::string& extra) {
    // Emptiness is settled first, because the lines below go through the stack's block or item. A
    // stack with a block is named after the block, any other after its item, as in "2 main:stick".
    if (stack.isEmpty()) return "-";
    std::string text = std::to_string(stack.getStackSize()) + " ";
    text += stack.getBlock() ? stack.getBlock()->getName() : stack.getItem()->getName();
    if (!extra.empty()) text += " [" + extra + "]";
    return text;
}

// "<caption>: <slot>, <slot>, ..."
std::string panelText(const std::string& caption, const std::vector<std::string>& slots) {
    // Caption "Smelting" with slots "1 a" and "1 b" gives "Smelting: 1 a, 1 b"; without slots only
    // "Smelting:" is left. Both the expected and the built panels pass through here, so their
    // texts can be compared directly.
    std::string text = caption + ":";
    for (size_t i = 0; i < slots.size(); ++i) text += (i ? ", " : " ") + slots[i];
    return text;
}

// A built usage panel read back: its header's caption and its slots in tree order.
std::string describe(Widget& panel) {
    // A panel with no header or several yields a text that equals no expected panel, so the
    // comparison fails with a readable message.
    std::vector<MachineUsageHeader*> headers = testutil::widgetsOf<MachineUsageHeader>(panel);
    if (headers.size() != 1) return "not one header";
    std::vector<std::string> captions = testutil::labelTexts(*headers[0]);
    std::vector<std::string> slots;
    for (UsageDemoSlot* slot : testutil::widgetsOf<UsageDemoSlot>(panel)) {
        // The slot is asked for its tool tip lines directly, without hovering. They are joined by
        // line breaks with none at the end, which is the form reactorSlot() has to match.
        ToolTip tip;
        slot->getExtraToolTipLines(tip);
        std::string extra;
        for (const ToolTip::Line& line : tip.getLines()) extra += (extra.empty() ? "" : "\n") + line.text;
        slots.push_back(slotText(slot->getStack(), extra));
    }
    // The header may hold several labels; the last one is taken as the caption.
    return panelText(captions.empty() ? "" : captions.back(), slots);
}

// Reads each panel and then frees it, as the request's raw pointers are left to the caller here.
// Clearing the list keeps no dangling pointers behind, so a panel's widgets must not be used after
// this call.
std::vector<std::string> describeAndDelete(std::vector<Widget*>& panels) {
    std::vector<std::string> texts;
    for (Widget* panel : panels) {
        texts.push_back(describe(*panel));
        delete panel;
    }
    panels.clear();
    return texts;
}

// The order of the fields matters: ask() fills them by position.
struct Sections {
    std::vector<std::string> producing, consuming, asMachine;
};

// The panels the tables call for, worked out from the tables directly.
class Expectation {
public:
    // The asked stack is kept by reference, so it must outlive this object. The registered stacks
    // are fetched once and walked by several of the steps.
    explicit Expectation(const ItemStack& asked) : asked(asked) { itemRegistry.getAllStacks(all); }

    // The order of these calls is the order of the panels within each list, and the lists are
    // compared element by element, so it has to follow the providers' order. Each step appends, so
    // compute() is meant to run once per object.
    Sections compute() {
        recipes();
        processing();
        energyItems();
        nuclear();
        worn();
        miningRig();
        fuels();
        reactions();
        return sections;
    }

private:
    // Stacks without a block give false rather than a null access.
    bool isBlock(const char* name) const { return asked.getBlock() && asked.getBlock()->getName() == name; }
    std::string itemName() const { return asked.getItem()->getName(); }

    static std::vector<std::string> slotsOf(const Stacks& stacks) {
        std::vector<std::string> slots;
        for (const ItemStack& stack : stacks) slots.push_back(slotText(stack, ""));
        return slots;
    }

    // A recipe's level doubles as the index of its caption. A station shows the recipes of its own
    // level and below: the construction table (1) lists levels 0 and 1, the engineering table (2)
    // also level 2, and for anything else -1 lets none through.
    void recipes() {
        const char* captions[] = {"Manual Construction+", "Construction Table+", "Engineering Table"};
        int station = isBlock("main:constructTable") ? 1 : isBlock("main:engineeringTable") ? 2 : -1;
        for (int id = 0; id < itemRecipeRegistry.getTotalRecipes(); ++id) {
            const ItemRecipe::Identity& recipe = itemRecipeRegistry.getRecipeByID(id)->identity;
            Stacks shown = recipe.inputs;
            shown.push_back(recipe.output);
            std::string text = panelText(captions[static_cast<int>(recipe.level)], slotsOf(shown));
            // The flag gathers the answer over all inputs before a panel is added, so a recipe
            // that takes the stack in two slots is listed once.
            bool input = false;
            for (const ItemStack& in : recipe.inputs) input = input || asked.canMergeFrom(in);
            if (input) sections.consuming.push_back(text);
            if (asked.canMergeFrom(recipe.output)) sections.producing.push_back(text);
            if (static_cast<int>(recipe.level) <= station) sections.asMachine.push_back(text);
        }
    }

    // Each source contributes in three ways: what yields the asked stack, what the asked machine
    // can process, and what becomes of the asked stack itself. The sources run one after the
    // other, so all smelting panels of a list stand before those of the grinding bowl and the
    // macerator.
    void processing() {
        struct Source {
            const char* caption;
            std::vector<const char*> machines;
            std::function<ItemStack(const ItemStack&)> process;
        };
        // One process may belong to several blocks: both pots and the electric furnace show the
        // same smelting panels. Each function returns an empty stack where it has no rule for the
        // input.
        const Source sources[] = {
            {"Smelting",
             {"main:stonePot", "main:ironPot", "main:electricFurnace"},
             [](const ItemStack& s) { return smeltingRuleRegistry.getSmeltingResult(s); }},
            {"Grinding Bowl", {"main:grindingBowl"}, [](const ItemStack& s) { return s.getItem()->getGrindingOutput(s); }},
            {"Macerator", {"main:macerator"}, [](const ItemStack& s) { return maceratorRuleRegistry.getMaceratorOutput(s); }},
        };
        for (const Source& source : sources) {
            bool machine = false;
            for (const char* name : source.machines) machine = machine || isBlock(name);
            // Panels follow the order of the registered stacks. For the electric furnace, each
            // stack with a smelting result adds one panel to the machine list.
            for (const ItemStack& input : all) {
                ItemStack output = source.process(input);
                if (output.isEmpty()) continue;
                std::string text = panelText(source.caption, slotsOf({input, output}));
                if (asked.canMergeFrom(output)) sections.producing.push_back(text);
                if (machine) sections.asMachine.push_back(text);
            }
            // The asked stack is processed directly instead of being sought among the registered
            // ones, so each source adds at most one panel here and the panel shows the stack
            // exactly as it was asked, charge included.
            ItemStack output = source.process(asked);
            if (!output.isEmpty()) sections.consuming.push_back(panelText(source.caption, slotsOf({asked, output})));
        }
    }

    // Energy items and machine upgrades share one seven-slot panel: the first slot holds the
    // energy item, the fourth the upgrade, and the rest stay empty. A battery gives "1
    // main:battery, -, -, -, -, -, -"; an upgrade leaves the first slot as "-" instead.
    void energyItems() {
        const bool energy = asked.getItemAs<IEnergyContainingItem>() != nullptr;
        ItemStack upgrade;
        // The upgrade is shown as a full stack, although only one item was asked for.
        if (asked.getItemAs<MachineUpgrade>()) upgrade = ItemStack(asked.getItem(), asked.getItem()->getMaxStackSize());
        if (energy || !upgrade.isEmpty())
            sections.consuming.push_back(
                panelText("Macerator/Electric Furnace",
                          slotsOf({energy ? asked : ItemStack(), {}, {}, upgrade, {}, {}, {}})));
        if (energy) sections.consuming.push_back(panelText("Power Storage", slotsOf({asked, asked})));
    }

    // The stack must be a reactor component, since the interface pointer is used unchecked.
    // Trailing line breaks are cut because describe() puts breaks only between lines.
    static std::string reactorSlot(const ItemStack& stack) {
        std::ostringstream text;
        stack.getItemAs<INuclearReactorComponent>()->describeInNuclearReactor(stack, text);
        std::string lines = text.str();
        while (!lines.empty() && lines.back() == '\n') lines.pop_back();
        return slotText(stack, lines);
    }

    // The refinery panel shows one dust whichever side asks: the dust finds it among its uses, the
    // refinery block among its machine panels.
    void nuclear() {
        const std::string refinery = panelText("Uranium Refinery", slotsOf({ItemStack("main:uraniumDust", 1)}));
        if (itemName() == "main:uraniumDust") sections.consuming.push_back(refinery);
        if (isBlock("main:uraniumRefinery")) sections.asMachine.push_back(refinery);
        if (isBlock("main:nuclearReactor")) {
            std::vector<std::string> slots;
            for (const ItemStack& stack : all)
                if (stack.getItemAs<INuclearReactorComponent>()) slots.push_back(reactorSlot(stack));
            // All components share a single panel, one slot each in registry order, unlike the
            // fuels, which get a panel apiece. A component that is asked for itself gets a panel
            // with just its own slot.
            sections.asMachine.push_back(panelText("Nuclear Reactor", slots));
        } else if (asked.getItemAs<INuclearReactorComponent>()) {
            sections.consuming.push_back(panelText("Nuclear Reactor", {reactorSlot(asked)}));
        }
    }

    // The two checks are independent, so an item that is both worn and holds fluid, such as
    // main:capsuleLargeLead, gets both panels, with Equipment first.
    void worn() {
        if (auto* equipment = asked.getItemAs<IEquipment>())
            sections.consuming.push_back(panelText("Equipment", {slotText(asked, equipment->getEquipmentDesc())}));
        if (asked.getItemAs<IFluidContainingItem>())
            sections.consuming.push_back(panelText("Barrel", slotsOf({asked, asked})));
    }

    void miningRig() {
        // The wording comes from the provider's own table, so the test checks which text stands at
        // which slot, not the text itself. A name without an entry makes at() throw, which fails
        // the test instead of comparing with an empty line.
        const auto& texts = MiningRigUsageProvider::usageDescriptions;
        auto slot = [&](const char* name) { return slotText(ItemStack(name, 1), texts.at(name)); };
        if (itemName() == "main:laser" || itemName() == "main:steelIngot")
            sections.consuming.push_back(panelText("Mining Rig", {slot(itemName().c_str())}));
        else if (isBlock("main:miningRig"))
            sections.asMachine.push_back(panelText("Mining Rig", {slot("main:laser"), slot("main:steelIngot")}));
    }

    // An amount of zero marks a stack that does not burn. The amount is repeated in the slot's
    // tool tip line, so the panel reads "Fuel: 1 main:coal [Fuel: <amount>]". A burning block
    // lists one such panel for every fuel in the registry.
    void fuels() {
        auto panel = [](const ItemStack& fuel) {
            return panelText("Fuel", {slotText(fuel, "Fuel: " + std::to_string(fuelRuleRegistry.getFuelAmount(fuel)))});
        };
        if (fuelRuleRegistry.getFuelAmount(asked) > 0) sections.consuming.push_back(panel(asked));
        if (isBlock("main:stonePot") || isBlock("main:ironPot") || isBlock("main:steamGenerator"))
            for (const ItemStack& stack : all)
                if (fuelRuleRegistry.getFuelAmount(stack) > 0) sections.asMachine.push_back(panel(stack));
    }

    void reactions() {
        for (const ChemicalReaction& reaction : chemicalReactionRegistry.list()) {
            Stacks shown = reaction.inputs;
            shown.push_back(reaction.output);
            std::string text = panelText("Chemical Reactor", slotsOf(shown));
            if (isBlock("main:chemicalReactor")) sections.asMachine.push_back(text);
            bool input = false;
            // Here the input is asked whether it takes the stack, while recipes() asks the stack
            // whether it takes the input. The two directions are interchangeable only where
            // canMergeFrom() is symmetric.
            for (const ItemStack& in : reaction.inputs) input = input || in.canMergeFrom(asked);
            if (input) sections.consuming.push_back(text);
            if (asked.canMergeFrom(reaction.output)) sections.producing.push_back(text);
        }
    }

    // Only a reference: the stack passed to the constructor must still exist when compute() runs.
    const ItemStack& asked;
    Stacks all;
    Sections sections;
};

// The content tables are built once for the whole suite, since loading them for each test would
// repeat the same work. They come before the providers' set-up and go after the registry's
// shutdown, so the registry does not outlast the tables it answers from.
class ItemUsageRegistryTest : public testutil::GuiTest {
protected:
    static void SetUpTestSuite() {
        GuiTest::SetUpTestSuite();
        tables = new testutil::MachineContent::Tables();
        ProcessUsageProvider::init();
        itemUsageRegistry.init();
    }
    static void TearDownTestSuite() {
        itemUsageRegistry.shutdown();
        delete tables;
        tables = nullptr;
        GuiTest::TearDownTestSuite();
    }

    // Runs the real providers and turns their panels into text, freeing the widgets on the way.
    // The result can be compared with compute() field by field.
    static Sections ask(const ItemStack& stack) {
        ItemUsageRequest request{stack};
        itemUsageRegistry.getItemUsages(stack, request);
        return {describeAndDelete(request.producing), describeAndDelete(request.consuming),
                describeAndDelete(request.asMachine)};
    }

    static inline testutil::MachineContent::Tables* tables = nullptr;
};

// Both sides read the same tables, so a table that lost its rules would leave two equal, empty
// lists. The captions named for each case guard against that.
TEST_F(ItemUsageRegistryTest, EveryListHoldsExactlyTheRulesTheTablesHoldForTheItem) {
    struct Case {
        const char* item;
        // Captions that must show among the item's panels, whatever the tables say.
        std::vector<const char*> captions;
        // Energy pushed into the item first.
        int charge = 0;
    };
    const Case cases[] = {
        {"main:ironOre*", {"Smelting", "Macerator"}},
        {"main:ironDust", {"Smelting", "Macerator", "Chemical Reactor"}},
        {"main:ironIngot", {"Smelting", "Chemical Reactor"}},
        {"main:steelIngot", {"Mining Rig", "Chemical Reactor"}},
        {"main:oakLog*", {"Fuel"}},
        {"main:coal", {"Fuel", "Chemical Reactor"}},
        {"main:battery", {"Macerator/Electric Furnace", "Power Storage", "Construction Table+"}},
        // Recipes take uncharged batteries: a charged one is in none of them.
        {"main:battery", {"Macerator/Electric Furnace", "Power Storage"}, 1000},
        {"main:speedUpgrade", {"Macerator/Electric Furnace"}},
        {"main:uraniumFissionCell", {"Nuclear Reactor"}},
        {"main:uraniumDust", {"Uranium Refinery"}},
        {"main:capsuleLargeLead", {"Equipment", "Barrel"}},
        {"main:electricDrill", {"Macerator/Electric Furnace", "Power Storage"}},
        {"main:laser", {"Mining Rig"}},
        {"main:macerator*", {"Macerator"}},
        {"main:constructTable*", {"Manual Construction+", "Construction Table+"}},
        {"main:engineeringTable*", {"Engineering Table"}},
        {"main:stonePot*", {"Smelting", "Fuel"}},
        {"main:steamGenerator*", {"Fuel"}},
        {"main:grindingBowl*", {"Grinding Bowl"}},
        {"main:uraniumRefinery*", {"Uranium Refinery"}},
        {"main:nuclearReactor*", {"Nuclear Reactor"}},
        {"main:miningRig*", {"Mining Rig"}},
        {"main:chemicalReactor*", {"Chemical Reactor"}},
    };
    std::set<std::string> shownCaptions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        SCOPED_TRACE(c.charge);
        ItemStack stack = stackOf(c.item);
        ASSERT_FALSE(stack.isEmpty());
        // pushEnergy() returns what the item accepted; the assertion makes sure that the battery
        // really holds the 1000 before the lists are compared.
        if (c.charge) {
            ASSERT_EQ(stack.getItemAs<IEnergyContainingItem>()->pushEnergy(stack, c.charge), c.charge);
        }
        // The expectation is worked out from the very stack that is asked, so a charge put into it
        // counts on both sides.
        const Sections expected = Expectation(stack).compute();
        const Sections got = ask(stack);
        EXPECT_EQ(got.producing, expected.producing);
        EXPECT_EQ(got.consuming, expected.consuming);
        EXPECT_EQ(got.asMachine, expected.asMachine);
        // The captions of the three lists are pooled: a case names what must show somewhere, not
        // in which list.
        std::set<std::string> captions;
        for (const auto* list : {&got.producing, &got.consuming, &got.asMachine})
            for (const std::string& panel : *list) captions.insert(panel.substr(0, panel.find(':')));
        for (const char* caption : c.captions) EXPECT_TRUE(captions.count(caption)) << caption;
        shownCaptions.insert(captions.begin(), captions.end());
    }
    // Every provider answered for some item of the table.
    for (const char* caption : {"Manual Construction+", "Smelting", "Grinding Bowl", "Macerator",
                                "Macerator/Electric Furnace", "Power Storage", "Uranium Refinery", "Nuclear Reactor",
                                "Equipment", "Barrel", "Mining Rig", "Fuel", "Chemical Reactor"})
        EXPECT_TRUE(shownCaptions.count(caption)) << caption;
}

// The caption of a described panel.
std::string captionOf(const std::string& panel) {
    // The first colon ends the caption. Item names contain colons too, so a search from the end
    // would cut in the wrong place: "Mining Rig: 1 main:laser" must give "Mining Rig".
    return panel.substr(0, panel.find(':'));
}

std::vector<std::string> captionsOf(const std::vector<std::string>& panels) {
    std::vector<std::string> captions;
    for (const std::string& panel : panels) captions.push_back(captionOf(panel));
    return captions;
}

// The gauges of the diagrams show the values the usage help fixes: a half
// charged machine (5000 of 10000 J), a half full store (10000 of 20000 J),
// the refined uranium of one dust (500 of 20000 ml); a plain decorative
// block takes part in nothing.
TEST_F(ItemUsageRegistryTest, TheDiagramsGaugesAndAnItemOfNoUse) {
    // The comparison operator lets whole lists of gauges be compared at once.
    struct Gauge {
        int charge, capacity;
        bool operator==(const Gauge&) const = default;
    };
    // Collects the gauges of the consuming panels under each panel's caption. The widgets are read
    // before describeAndDelete() frees them; its texts are dropped, and all three lists are passed
    // to it because each may hold panels.
    auto gaugesOf = [](const ItemStack& stack) {
        ItemUsageRequest request{stack};
        itemUsageRegistry.getItemUsages(stack, request);
        std::map<std::string, std::vector<Gauge>> gauges;
        for (Widget* panel : request.consuming) {
            std::string caption = describe(*panel);
            caption = captionOf(caption);
            for (BatteryView* view : testutil::widgetsOf<BatteryView>(*panel))
                gauges[caption].push_back({view->getCharge(), view->getCapacity()});
            for (FluidLevelIndicator* tank : testutil::widgetsOf<FluidLevelIndicator>(*panel)) {
                EXPECT_EQ(tank->getFluidName(), "main:refu") << caption;
                gauges[caption].push_back({tank->getAmount(), tank->getCapacity()});
            }
        }
        describeAndDelete(request.producing);
        describeAndDelete(request.consuming);
        describeAndDelete(request.asMachine);
        return gauges;
    };
    std::map<std::string, std::vector<Gauge>> battery = gaugesOf(ItemStack("main:battery", 1));
    // A caption that did not show makes operator[] add an empty list, so the comparison fails
    // without a bad access.
    EXPECT_EQ(battery["Macerator/Electric Furnace"], (std::vector<Gauge>{{5000, 10000}}));
    EXPECT_EQ(battery["Power Storage"], (std::vector<Gauge>{{10000, 20000}}));
    std::map<std::string, std::vector<Gauge>> dust = gaugesOf(ItemStack("main:uraniumDust", 1));
    EXPECT_EQ(dust["Uranium Refinery"], (std::vector<Gauge>{{500, 20000}}));

    const Sections none = ask(stackOf("main:redBricks*"));
    EXPECT_EQ(none.producing, std::vector<std::string>{});
    EXPECT_EQ(none.consuming, std::vector<std::string>{});
    EXPECT_EQ(none.asMachine, std::vector<std::string>{});
}

// Each list runs in the providers' fixed order (crafting, processing by
// source, item processor, power storage, uranium refinery, nuclear reactor,
// equipment, barrel, mining rig, fuel, chemical reactor) for every
// registered stack; and the order the usage help gives for stacks that
// several providers answer for.
TEST_F(ItemUsageRegistryTest, EveryListRunsInTheProvidersOrder) {
    // The three crafting captions share a rank because their panels come in recipe order and may
    // alternate. Every other caption has a rank of its own, with the processing sources as 2, 3
    // and 4.
    const std::map<std::string, int> rank = {
        {"Manual Construction+", 1}, {"Construction Table+", 1}, {"Engineering Table", 1},
        {"Smelting", 2},             {"Grinding Bowl", 3},       {"Macerator", 4},
        {"Macerator/Electric Furnace", 5}, {"Power Storage", 6}, {"Uranium Refinery", 7},
        {"Nuclear Reactor", 8},      {"Equipment", 9},           {"Barrel", 10},
        {"Mining Rig", 11},          {"Fuel", 12},               {"Chemical Reactor", 13},
    };
    std::vector<ItemStack> all;
    itemRegistry.getAllStacks(all);
    // Guards the loop below: with hardly any stacks registered it would pass without proving much.
    ASSERT_GT(all.size(), 100u);
    // The stack is a copy, so setting its size to one leaves the list as it was.
    for (ItemStack stack : all) {
        stack.setStackSize(1);
        const Sections got = ask(stack);
        for (const auto* list : {&got.producing, &got.consuming, &got.asMachine}) {
            // Zero lies below every rank, so the first panel passes. Equal ranks may follow each
            // other: 1, 1, 2, 12 is in order, while 12 followed by 2 fails.
            int last = 0;
            for (const std::string& caption : captionsOf(*list)) {
                auto found = rank.find(caption);
                ASSERT_NE(found, rank.end()) << caption;
                EXPECT_GE(found->second, last) << caption << " after a later provider's panel, for "
                                               << slotText(stack, "");
                last = found->second;
            }
        }
    }

    // Returns the last n captions, or all of them when there are fewer: five captions with n = 2
    // give the fourth and fifth. This lets the checks below leave out the crafting and processing
    // panels in front.
    auto tail = [](const std::vector<std::string>& panels, size_t n) {
        std::vector<std::string> captions = captionsOf(panels);
        return std::vector<std::string>(captions.end() - static_cast<long>(std::min(n, captions.size())),
                                        captions.end());
    };
    using Captions = std::vector<std::string>;
    EXPECT_EQ(tail(ask(ItemStack("main:battery", 1)).consuming, 2),
              (Captions{"Macerator/Electric Furnace", "Power Storage"}));
    EXPECT_EQ(tail(ask(ItemStack("main:capsuleLargeLead", 1)).consuming, 2), (Captions{"Equipment", "Barrel"}));
    const Sections steel = ask(ItemStack("main:steelIngot", 1));
    EXPECT_EQ(tail(steel.consuming, 1), Captions{"Mining Rig"});
    EXPECT_EQ(captionsOf(steel.consuming).front(), "Construction Table+") << "the crafting panels come first";
    // Coal goes into two reactions, and each has a panel of its own, hence the repeated caption.
    EXPECT_EQ(tail(ask(ItemStack("main:coal", 1)).consuming, 3), (Captions{"Fuel", "Chemical Reactor", "Chemical Reactor"}));
}

// A recipe that takes the stack in two of its slots is listed once among
// the stack's uses (the table holds none; one of its recipes is given a
// second slot of sticks for the test).
TEST_F(ItemUsageRegistryTest, ARecipeTakingTheStackInTwoSlotsIsListedOnce) {
    // Points at the registry's own recipe, so the slot added below is what the providers will see.
    ItemRecipe* chisel = nullptr;
    for (int id = 0; id < itemRecipeRegistry.getTotalRecipes(); ++id)
        if (itemRecipeRegistry.getRecipeByID(id)->identity.output.getItem()->getName() == "main:chisel")
            chisel = itemRecipeRegistry.getRecipeByID(id);
    ASSERT_NE(chisel, nullptr);
    // The inputs are copied when this object is built, so it must stand before the extra slot is
    // added. The destructor puts them back on every way out of the test, which matters because the
    // tables are shared by the suite.
    struct Restore {
        ItemRecipe& recipe;
        std::vector<ItemStack> inputs = recipe.identity.inputs;
        ~Restore() { recipe.identity.inputs = inputs; }
    } restore{*chisel};
    chisel->identity.inputs.push_back(ItemStack("main:stick", 2));

    // The added slot is the last input, hence "2 main:stick" stands after the pebble and right
    // before the output.
    const std::string panel = "Manual Construction+: 4 main:stick, 1 main:pebble, 2 main:stick, 1 main:chisel";
    const Sections got = ask(ItemStack("main:stick", 1));
    // Counting tells the two failures apart: 0 would mean that the changed recipe was not found, 2
    // that it was listed once per slot.
    EXPECT_EQ(std::count(got.consuming.begin(), got.consuming.end(), panel), 1) << "taken in two slots, listed once";
}

// Sticks: the one recipe that makes them, and every recipe that takes them,
// once each, in the order of the recipe table.
TEST_F(ItemUsageRegistryTest, TheRecipesOfSticks) {
    // One stick is enough to ask with: recipes that need up to 16 are expected too, so the amount
    // a recipe takes plays no part in the match.
    const Sections got = ask(ItemStack("main:stick", 1));
    std::vector<std::string> crafting;
    // Only crafting panels are kept, so panels from other providers do not disturb the exact list
    // below.
    for (const std::string& panel : got.consuming)
        if (captionOf(panel) == "Manual Construction+" || captionOf(panel) == "Construction Table+" ||
            captionOf(panel) == "Engineering Table")
            crafting.push_back(panel);
    // This list is compared unfiltered: nothing but the planks recipe may claim to make sticks.
    EXPECT_EQ(got.producing, std::vector<std::string>{"Manual Construction+: 1 main:planks, 8 main:stick"});
    const std::string m = "Manual Construction+: ", t = "Construction Table+: ";
    // Written out by hand rather than derived through Expectation, so it also catches changes in
    // the tables themselves. Each line gives the inputs in recipe order with the output last;
    // adding, removing or reordering a stick recipe means changing this list.
    EXPECT_EQ(crafting, (std::vector<std::string>{
                            m + "4 main:stick, 1 main:pebble, 1 main:chisel",
                            m + "8 main:stick, 1 main:stone, 1 main:basicAxe",
                            m + "3 main:stick, 2 main:ironIngot, 1 main:screwdriver",
                            m + "1 main:charcoal, 8 main:stick, 8 main:torch",
                            t + "1 main:planks, 8 main:stick, 1 main:carvedMap",
                            t + "3 main:stone, 8 main:stick, 1 main:stoneAxe",
                            t + "3 main:bronzeIngot, 8 main:stick, 1 main:bronzeAxe",
                            t + "3 main:ironIngot, 8 main:stick, 1 main:ironAxe",
                            t + "3 main:steelIngot, 8 main:stick, 1 main:steelAxe",
                            t + "3 main:diamond, 8 main:stick, 1 main:diamondAxe",
                            t + "6 main:planks, 12 main:stick, 1 main:crate",
                            t + "8 main:ironIngot, 8 main:stick, 1 main:rake",
                            t + "3 main:stone, 8 main:stick, 1 main:stonePickaxe",
                            t + "3 main:bronzeIngot, 8 main:stick, 1 main:bronzePickaxe",
                            t + "3 main:ironIngot, 8 main:stick, 1 main:ironPickaxe",
                            t + "3 main:steelIngot, 8 main:stick, 1 main:steelPickaxe",
                            t + "3 main:diamond, 8 main:stick, 1 main:diamondPickaxe",
                            t + "12 main:stone, 16 main:stick, 1 main:stonePot",
                            t + "12 main:ironIngot, 16 main:stick, 1 main:ironPot",
                        }));
}

} // namespace item_usage_registry_test
