// A small factory in a single-player world whose machines are set up only
// through their panels' operations, opened by right clicks: an item
// extractor that empties a furnace's output onto a belt, switched by a
// logic box that combines two data signals. Every item stays in the
// furnace, on the belt or dropped off its end.
#include <gtest/gtest.h>

#include "World/Belt.h"
#include "entities/ItemEntity.h"
#include "machines/MItemExtractor.h"
#include "machines/MLogicBox.h"
#include "machines/components/BeltComponent.h"
#include "machines/components/ItemStorageComponent.h"
#include "panels/ItemExtractorController.h"
#include "panels/LogicBoxController.h"
#include "support/MachinePanelWorld.h"

namespace factory_world_test {

using Position = Machine::Position;
using C = DataLink::Channel;

class FactoryWorldTest : public ::testing::Test {
protected:
    // The furnace at (0, 0, 0), its extractor at (1, 0, 0) facing East onto
    // belts to (5, 0, 0), powered from below. Above the extractor, through a
    // cable, the logic box at (1, 0, 2) reads its Top side, where two
    // senders at (0, 0, 3) and (0, 0, 4) send into one cable network.
    void build() {
        w.world->place(furnaceAt, "main:electricFurnace");
        w.world->put(extractorAt, "main:itemExtractor", static_cast<uint8_t>(Side::East.asNumber()));
        for (int x = 2; x <= 5; ++x) w.world->put({x, 0, 0}, "main:conveyorBelt", static_cast<uint8_t>(Side::East.asNumber()));
        w.world->put({1, 0, -1}, "main:copperWire");
        w.world->put({1, 0, -2}, "test:generator");
        w.world->put({1, 0, 1}, "main:dataCable");
        w.world->put(boxAt, "main:logicBox", static_cast<uint8_t>(Side::Top.asNumber()));
        w.world->put({1, 0, 3}, "main:dataCable");
        w.world->put({1, 0, 4}, "main:dataCable");
        w.world->put({0, 0, 3}, "test:clock");
        w.world->put({0, 0, 4}, "test:clock");
        furnace = w.world->getMachine(furnaceAt);
        extractor = w.world->machineAt<MItemExtractor>(extractorAt);
        box = w.world->machineAt<MLogicBox>(boxAt);
        senderA = w.world->getMachine({0, 0, 3});
        senderB = w.world->getMachine({0, 0, 4});
        ASSERT_TRUE(furnace && extractor && box && senderA && senderB);
        w.world->steps(2);
    }
    // The extractor's panel: taking from the furnace's output, any item,
    // first non-empty slot, switched on and off by channel 0.
    void setUpExtractor() {
        auto* panel = w.rightClick<ItemExtractorController>(extractorAt);
        ASSERT_NE(panel, nullptr);
        w.stepPanel();
        ASSERT_EQ(panel->storeOptions.size(), 1u);
        panel->setStoreName(panel->storeOptions[0].value);
        panel->setMode(ExtractionContext::Mode::FirstNonEmpty);
        panel->filterConfig.setFilterType(FilterType::All);
        panel->dataComponent.addRule({C::Channel0, true, "TurnOn"});
        panel->dataComponent.addRule({C::Channel0, false, "TurnOff"});
        w.stepPanel();
    }
    // The box's panel: output 0 = input 0 AND input 1.
    void setUpLogicBox() {
        auto* panel = w.rightClick<LogicBoxController>(boxAt);
        ASSERT_NE(panel, nullptr);
        w.stepPanel();
        panel->setLeftInput(0, C::Channel0);
        panel->setRightInput(0, C::Channel1);
        panel->setOperator(0, MLogicBox::Operator::And);
        w.stepPanel();
    }
    ItemStore& furnaceOutput() { return furnace->getComponent<ItemStorageComponent>().container.store("output"); }
    int inFurnace() { return furnaceOutput().countItems(ItemStack("main:ironIngot", 1)); }
    int onBelts() {
        int n = 0;
        for (const Belt::Element& e : extractor->getComponent<BeltComponent>().getOutputBelt(Side::East)->items)
            n += e.stack.getStackSize();
        return n;
    }
    int dropped() {
        int n = 0;
        w.world->forEachEntity([&](std::shared_ptr<Entity> entity) {
            if (auto item = std::dynamic_pointer_cast<ItemEntity>(entity)) n += item->getStack().getStackSize();
        });
        return n;
    }
    void send(const std::shared_ptr<Machine>& sender, std::initializer_list<C> channels) {
        DataLink::Channels set;
        for (C c : channels) set += c;
        testutil::net(sender).channels = set;
    }

    testutil::MachinePanelWorld w;
    const Position furnaceAt{0, 0, 0}, extractorAt{1, 0, 0}, boxAt{1, 0, 2};
    std::shared_ptr<Machine> furnace, senderA, senderB;
    std::shared_ptr<MItemExtractor> extractor;
    std::shared_ptr<MLogicBox> box;
};

TEST_F(FactoryWorldTest, TwoSignalsThroughTheLogicBoxSwitchTheExtractorThatEmptiesTheFurnace) {
    build();
    furnaceOutput().setStackInSlot(0, ItemStack("main:ironIngot", 5));
    setUpExtractor();
    setUpLogicBox();
    EXPECT_EQ(extractor->extractionContext.storeName, "output");
    EXPECT_EQ(extractor->getComponent<DataCableComponent>().getInputRules().size(), 2u);

    // One signal alone: the AND stays off and nothing leaves the furnace.
    send(senderA, {C::Channel0});
    w.world->steps(40);
    EXPECT_FALSE(extractor->isSwitchedOn());
    EXPECT_EQ(inFurnace(), 5);

    // Both: the extractor is switched on and empties the furnace onto the belt.
    send(senderB, {C::Channel1});
    for (int k = 0; k < 400 && inFurnace() > 0; ++k) w.world->steps(1);
    EXPECT_EQ(inFurnace(), 0);
    EXPECT_TRUE(extractor->isSwitchedOn());
    w.world->steps(5);
    EXPECT_EQ(inFurnace() + onBelts() + dropped(), 5) << "moved, never made or lost";
    EXPECT_GT(onBelts() + dropped(), 0);

    // One goes off: so does the extractor.
    send(senderA, {});
    w.world->steps(5);
    EXPECT_FALSE(extractor->isSwitchedOn());
}

} // namespace factory_world_test
