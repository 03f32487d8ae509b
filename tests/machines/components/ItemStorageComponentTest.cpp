/*
 * Checks what a machine's item stores do when the machine is removed and when a saved state is
 * read by a machine with other stores. Removal is observed through the item entities that appear
 * in the world, so the tests collect those and add up their stacks. The state test passes stacks
 * through three machines with different store names, to show that no stack is lost when a store is
 * no longer declared.
 */
#include "machines/components/ItemStorageComponent.h"

#include <gtest/gtest.h>

#include "core/Async.h"
#include "core/Log.h"
#include "entities/ItemEntity.h"
#include "support/LogCapture.h"
#include "support/MachineFixtures.h"
#include "support/TestItems.h"
#include "support/TestUtil.h"
#include "support/WorldgenFixtures.h"

namespace itemstoragecomponenttest {

using testutil::MachineWorld;
using testutil::TestMachine;
using Position = Machine::Position;

class ItemStorageComponentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        // The item kinds are registered before any test builds a stack by name.
        testitems::registerTestItems();
        world = std::make_unique<MachineWorld>(dir.file("w.kelmorvane"), std::vector<std::string>{"main:air"});
    }
    void TearDown() override { world.reset(); }

    std::shared_ptr<TestMachine> make() {
        // The block's centre is half a unit further on each axis, (4.5, -2.5, 7.5); the negative y
        // shows that the half is added there too.
        auto machine = std::make_shared<TestMachine>(*world, Position(4, -3, 7));
        machine->attach<ItemStorageComponent>().container.withStore("input", 2).withStore("output", 3);
        return machine;
    }
    // Collects the entities first and returns them, so a caller can despawn them without changing
    // the world's entities in the middle of forEachEntity.
    std::vector<std::shared_ptr<ItemEntity>> items() {
        std::vector<std::shared_ptr<ItemEntity>> found;
        world->forEachEntity([&](std::shared_ptr<Entity> e) {
            if (auto item = std::dynamic_pointer_cast<ItemEntity>(e)) found.push_back(item);
        });
        return found;
    }

    testutil::TempDir dir;
    testutil::LogCapture log;
    testutil::ScopedBlockNames blocks{{}};
    std::unique_ptr<MachineWorld> world;
};

// Removal throws one entity per non-empty slot, each a full copy of its
// stack, from the block's centre upwards or sideways; the stores keep theirs.
TEST_F(ItemStorageComponentTest, RemovalDropsEveryStack) {
    auto machine = make();
    ItemContainer& container = machine->getComponent<ItemStorageComponent>().container;
    container.store("input").setStackInSlot(1, ItemStack("main:stick", 12));
    container.store("output").setStackInSlot(0, ItemStack("main:ironIngot", 3));
    container.store("output").setStackInSlot(2, ItemStack("main:stick", 1));
    // Direction and speed are only checked against ranges, so the drop is repeated. The stores
    // need no refill between rounds because removal leaves their stacks in place.
    for (int round = 0; round < 20; ++round) {
        // Clears the previous round's drops; otherwise the second round would count 6 entities
        // instead of 3.
        for (const auto& item : items()) world->despawnEntity(item->getId());
        machine->onRemoving();
        std::vector<std::shared_ptr<ItemEntity>> dropped = items();
        ASSERT_EQ(dropped.size(), 3u);
        int sticks = 0, ingots = 0;
        for (const auto& item : dropped) {
            const fixed3& at = item->getPosition();
            EXPECT_EQ(at, fixed3(fixed(4.5f), fixed(-2.5f), fixed(7.5f)));
            EXPECT_GE(item->getVelocity().z, fixed(0));
            // This is the squared speed: the bounds stand for speeds from 0.1 to 0.3, squared 0.01
            // and 0.09, with 0.0001 of room for fixed-point rounding.
            double speed = 0;
            for (int a = 0; a < 3; ++a) speed += double(item->getVelocity()[a]) * double(item->getVelocity()[a]);
            EXPECT_GE(speed, 0.0099);
            EXPECT_LE(speed, 0.0901);
            (item->getStack().getItem() == testitems::kind("main:stick") ? sticks : ingots) +=
                item->getStack().getStackSize();
        }
        // 12 from "input" and 1 from "output", which arrive as two separate entities.
        EXPECT_EQ(sticks, 13);
        EXPECT_EQ(ingots, 3);
    }
    EXPECT_EQ(container.store("input").getStackInSlot(1).getStackSize(), 12);
}

TEST_F(ItemStorageComponentTest, EmptyStoresDropNothing) {
    auto machine = make();
    machine->onRemoving();
    EXPECT_TRUE(items().empty());
}

// The state fills the declared stores by name: a store declared since the
// save starts empty. One the machine does not declare is kept as it was,
// with a warning: it is saved again and its stacks are dropped with the
// machine.
TEST_F(ItemStorageComponentTest, StateFillsDeclaredStores) {
    auto old = std::make_shared<TestMachine>(*world, Position(0, 0, 0));
    ItemContainer& before = old->attach<ItemStorageComponent>().container;
    // Shares only "input" with the machine from make(): "gone" is missing there, and "output" is
    // missing here.
    before.withStore("input", 2).withStore("gone", 1);
    before.store("input").setStackInSlot(0, ItemStack("main:stick", 5));
    before.store("gone").setStackInSlot(0, ItemStack("main:stick", 9));
    std::vector<uint8_t> state;
    old->getComponent<ItemStorageComponent>().serializeState(state);

    auto machine = make();
    ItemStorageComponent& storage = machine->getComponent<ItemStorageComponent>();
    storage.deserializeState(state.data(), state.size());
    EXPECT_EQ(storage.container.store("input").getStackInSlot(0).getStackSize(), 5);
    EXPECT_TRUE(storage.container.store("output").getStackInSlot(0).isEmpty());
    // The undeclared stacks are held outside the container, so code that looks stores up by name
    // does not meet them.
    EXPECT_EQ(storage.container.findStore("gone"), nullptr);
    EXPECT_EQ(log.with("store 'gone' that this machine does not have (1 of its slots hold items)").size(), 1u);

    std::vector<uint8_t> saved;
    storage.serializeState(saved);
    // A third machine declares only "gone" and reads what the second one saved. Finding the 9
    // sticks there proves that the second save still carried them under their old name.
    auto again = std::make_shared<TestMachine>(*world, Position(0, 0, 0));
    ItemContainer& declaring = again->attach<ItemStorageComponent>().container;
    declaring.withStore("gone", 1);
    again->getComponent<ItemStorageComponent>().deserializeState(saved.data(), saved.size());
    EXPECT_EQ(declaring.store("gone").getStackInSlot(0).getStackSize(), 9);

    // Only this machine is removed, so the drops are its own: 5 sticks from "input" and the 9 kept
    // from "gone", 14 in two entities.
    machine->onRemoving();
    std::vector<std::shared_ptr<ItemEntity>> dropped = items();
    ASSERT_EQ(dropped.size(), 2u);
    int sticks = 0;
    for (const auto& item : dropped) sticks += item->getStack().getStackSize();
    EXPECT_EQ(sticks, 14);
}

} // namespace itemstoragecomponenttest
