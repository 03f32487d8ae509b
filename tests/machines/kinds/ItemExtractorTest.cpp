// The item extractor between a crate (or a furnace) and a belt, powered
// through a wire: one item a step for 5 energy, the belt's gap at its
// start, alternating slots, the store it follows when the source changes,
// its switch, sides and configuration. Items are only moved, never made or
// lost.
#include <gtest/gtest.h>

#include "World/Belt.h"
#include "entities/ItemEntity.h"
#include "machines/MItemExtractor.h"
#include "machines/MPump.h"
#include "machines/MachineConfig.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/BeltMotorComponent.h"
#include "support/MachineKindFixture.h"

namespace itemextractortest {

using Position = Machine::Position;

class ItemExtractorTest : public testutil::MachineKindTest {
protected:
    // Crate at (0, 0, 0), extractor facing East at (1, 0, 0), belt blocks
    // from (2, 0, 0) to (5, 0, 0), off whose end items drop into the world;
    // a generator below the extractor's wire.
    void build(bool powered = true) {
        crate = world->place({0, 0, 0}, "main:crate");
        extractor = place<MItemExtractor>({1, 0, 0}, "main:itemExtractor", Side::East.asNumber());
        for (int x = 2; x <= 5; ++x) world->put({x, 0, 0}, "main:conveyorBelt", Side::East.asNumber());
        if (powered) {
            world->put({1, 0, -1}, "main:copperWire");
            generator = world->place({1, 0, -2}, "test:generator");
        }
    }
    std::shared_ptr<Belt> belt() { return extractor->getComponent<BeltComponent>().getOutputBelt(Side::East); }
    int onBelt() {
        int n = 0;
        for (const Belt::Element& e : belt()->items) n += e.stack.getStackSize();
        return n;
    }
    int dropped() {
        int n = 0;
        world->forEachEntity([&](std::shared_ptr<Entity> entity) {
            if (auto item = std::dynamic_pointer_cast<ItemEntity>(entity)) n += item->getStack().getStackSize();
        });
        return n;
    }
    int inCrate() {
        int n = 0;
        for (const ItemStack& s : store(*crate, "items")) n += s.getStackSize();
        return n;
    }

    std::shared_ptr<Machine> crate, generator;
    std::shared_ptr<MItemExtractor> extractor;
};

// Switched on, the extractor lays one item a step at most, each at step 5
// of the belt and at least 4 steps behind the one before; every item stays
// either in the crate or on the belt. Off, nothing leaves the crate.
TEST_F(ItemExtractorTest, OneItemAStepOntoTheBelt) {
    build();
    store(*crate, "items").setStackInSlot(3, ItemStack("main:stick", 6));
    world->steps(5);
    EXPECT_EQ(inCrate(), 6) << "off";
    extractor->setSwitch(true);
    int laid = 0;
    for (int k = 0; k < 300; ++k) {
        int before = onBelt() + dropped();
        world->steps(1);
        ASSERT_EQ(inCrate() + onBelt() + dropped(), 6) << k;
        ASSERT_LE(onBelt() + dropped() - before, 1) << k;
        if (onBelt() + dropped() > before) {
            ++laid;
            // Laid at step 5; the motor may have moved it on by one since.
            uint32_t front = belt()->items.front().pos + belt()->tick;
            EXPECT_TRUE(front == 5 || front == 6) << k << ": " << front;
        }
        int32_t last = -1000;
        for (const Belt::Element& e : belt()->items) {
            int32_t step = static_cast<int32_t>(e.pos + belt()->tick);
            EXPECT_GE(step - last, Belt::minItemDistance) << k;
            last = step;
        }
    }
    EXPECT_EQ(laid, 6);
    EXPECT_EQ(inCrate(), 0);
    EXPECT_TRUE(achieved("main:IndustrialRevolution", 8));
    EXPECT_EQ(world->metaAt({1, 0, 0}) & 3, Side::East.asNumber());
}

// With an item at absolute step 8 near the belt's start nothing is laid;
// at step 9 one is, at step 5, for exactly 5 energy. Without 5 energy
// nothing is taken.
TEST_F(ItemExtractorTest, GapAtTheBeltStart) {
    build(false);
    extractor->setSwitch(true);
    world->steps(1); // the source is known
    const struct {
        uint32_t nearest;
        int energy;
        bool laid;
    } cases[] = {{8, 5, false}, {9, 5, true}, {20, 4, false}, {9, 12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nearest);
        SCOPED_TRACE(c.energy);
        store(*crate, "items").setStackInSlot(0, ItemStack("main:stick", 1));
        belt()->items.clear();
        belt()->items.push_back({c.nearest - belt()->tick, ItemStack("main:stick", 1)});
        ElectricComponent& electric = extractor->getComponent<ElectricComponent>();
        electric.addEnergy(c.energy - electric.getEnergy());
        uint64_t powered = extractor->getComponent<BeltMotorComponent>().getPoweredSteps();
        int weight = belt()->getWeight();
        extractor->update();
        EXPECT_EQ(belt()->items.size(), c.laid ? 2u : 1u);
        EXPECT_EQ(inCrate(), c.laid ? 0 : 1);
        // 5 for the item, then the belt's weight when what is left pays for it.
        int left = c.energy - (c.laid ? 5 : 0);
        bool paid = left >= weight;
        EXPECT_EQ(energyOf(*extractor), paid ? left - weight : left);
        EXPECT_EQ(extractor->getComponent<BeltMotorComponent>().getPoweredSteps(), powered + (paid ? 1 : 0));
        if (c.laid) {
            bool advanced = paid && powered % 6 == 0;
            EXPECT_EQ(belt()->items.front().pos + belt()->tick, advanced ? 6u : 5u);
        }
    }
}

// In alternating mode with items in slots 0 and 2, extractions alternate
// 0, 2, 0, 2; in the first-slot mode they keep to slot 0.
TEST_F(ItemExtractorTest, AlternatingSlots) {
    build(false);
    extractor->setSwitch(true);
    world->steps(1);
    for (auto mode : {ExtractionContext::Mode::Alternating, ExtractionContext::Mode::FirstNonEmpty}) {
        SCOPED_TRACE(static_cast<int>(mode));
        extractor->extractionContext.mode = mode;
        extractor->extractionContext.nextSlot = 0;
        ItemStore& items = store(*crate, "items");
        items.setStackInSlot(0, ItemStack("main:stick", 10));
        items.setStackInSlot(2, ItemStack("main:ironIngot", 10));
        std::vector<std::string> taken;
        for (int k = 0; k < 4; ++k) {
            belt()->items.clear();
            extractor->getComponent<ElectricComponent>().addEnergy(5);
            extractor->update();
            ASSERT_EQ(belt()->items.size(), 1u);
            taken.push_back(belt()->items.front().stack.getItem()->getName());
        }
        if (mode == ExtractionContext::Mode::Alternating)
            EXPECT_EQ(taken, (std::vector<std::string>{"main:stick", "main:ironIngot", "main:stick", "main:ironIngot"}));
        else
            EXPECT_EQ(taken, std::vector<std::string>(4, "main:stick"));
        items.setStackInSlot(0, ItemStack());
        items.setStackInSlot(2, ItemStack());
    }
}

// The chosen store follows the source: a crate's "items", and after a
// furnace replaced it, the furnace's first store; when the source goes the
// list empties but the choice stays. A choice that names a store the source
// does not offer (pasted from elsewhere) takes from its first store instead.
TEST_F(ItemExtractorTest, StoreFollowsTheSource) {
    build(false);
    world->steps(1);
    EXPECT_EQ(extractor->extractionContext.storeName, "items");
    ASSERT_EQ(extractor->getSourceStores().size(), 1u);
    EXPECT_EQ(extractor->getSourceStores()[0].displayName, "Crate Storage");

    crate.reset();
    world->put({0, 0, 0}, "main:air");
    world->steps(1);
    EXPECT_TRUE(extractor->getSourceStores().empty());
    EXPECT_EQ(extractor->getSourceBlockId(), 0);
    EXPECT_EQ(extractor->extractionContext.storeName, "items");

    auto furnace = world->place({0, 0, 0}, "main:electricFurnace");
    world->steps(1);
    EXPECT_EQ(extractor->extractionContext.storeName, "output");
    EXPECT_EQ(extractor->getSourceBlockId(), furnace->getBlockId());

    store(*furnace, "input").setStackInSlot(0, ItemStack("main:ironDust", 4));
    store(*furnace, "output").setStackInSlot(0, ItemStack("main:ironIngot", 4));
    extractor->extractionContext.storeName = "input";
    extractor->setSwitch(true);
    extractor->getComponent<ElectricComponent>().addEnergy(5);
    extractor->update();
    ASSERT_EQ(belt()->items.size(), 1u);
    EXPECT_EQ(belt()->items.front().stack.getItem()->getName(), "main:ironIngot");
    EXPECT_EQ(store(*furnace, "input").getStackInSlot(0).getStackSize(), 4);
}

// Wires only from below; no items from belts; "TurnOn" and "TurnOff"
// switch it, other verbs are logged and change nothing.
TEST_F(ItemExtractorTest, SidesAndVerbs) {
    build(false);
    for (Side side : Side::all) {
        EXPECT_EQ(extractor->canConnectElectricWire(side), side == Side::Bottom);
        EXPECT_FALSE(extractor->canConnectExtractor(side));
    }
    ItemStack offered("main:stick", 3);
    extractor->onItemStackEntering(Side::West, offered);
    EXPECT_EQ(offered.getStackSize(), 3);
    extractor->onDataInputVerb("TurnOn");
    EXPECT_TRUE(extractor->isSwitchedOn());
    extractor->onDataInputVerb("turnoff");
    EXPECT_TRUE(extractor->isSwitchedOn());
    extractor->onDataInputVerb("TurnOff");
    EXPECT_FALSE(extractor->isSwitchedOn());
    EXPECT_EQ(log.with("received an unknown verb 'turnoff'").size(), 1u);
}

// Switch, filter and extraction settings go to another extractor; a pump's
// configuration is refused. An unknown mode read back is logged and reset.
TEST_F(ItemExtractorTest, Configuration) {
    auto from = place<MItemExtractor>({0, 5, 0}, "main:itemExtractor");
    auto to = place<MItemExtractor>({2, 5, 0}, "main:itemExtractor");
    auto pump = place<MPump>({4, 5, 0}, "main:pump");
    from->setSwitch(true);
    from->filterState.addItemFilter(ItemStack("main:stick", 1));
    from->extractionContext.mode = ExtractionContext::Mode::Alternating;
    from->extractionContext.storeName = "output";
    MachineConfig config;
    from->saveConfig(config);
    EXPECT_EQ(config.blockName, "main:itemExtractor");
    EXPECT_EQ(config.displayName, "Item Extractor");
    MachineConfig pumpConfig;
    pump->saveConfig(pumpConfig);
    EXPECT_FALSE(to->loadConfig(pumpConfig));
    EXPECT_TRUE(to->loadConfig(config));
    EXPECT_TRUE(to->isSwitchedOn());
    EXPECT_EQ(to->filterState.getConfig().type, from->filterState.getConfig().type);
    EXPECT_EQ(to->filterState.getConfig().stacks, from->filterState.getConfig().stacks);
    EXPECT_EQ(to->extractionContext.mode, ExtractionContext::Mode::Alternating);
    EXPECT_EQ(to->extractionContext.storeName, "output");

    from->extractionContext.mode = static_cast<ExtractionContext::Mode>(7);
    std::vector<uint8_t> entry;
    from->serializeMachineFile(entry);
    auto loaded = std::make_shared<MItemExtractor>(*world, Position(6, 5, 0));
    loaded->deserializeMachineFile(entry.data(), entry.size());
    EXPECT_EQ(loaded->extractionContext.mode, ExtractionContext::Mode::FirstNonEmpty);
    EXPECT_EQ(loaded->extractionContext.storeName, "");
    EXPECT_TRUE(loaded->isSwitchedOn());
    EXPECT_EQ(log.with("unknown extraction mode 7").size(), 1u);
}

} // namespace itemextractortest
