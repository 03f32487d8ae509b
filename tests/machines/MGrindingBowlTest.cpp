// The grinding bowl on a small local world with the game's items: presses
// turn one input item into its grinding output every 20, progress follows
// the input's kind, a full or foreign output stops the presses, and the
// progress in the state entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Async.h"
#include "machines/MGrindingBowl.h"
#include "machines/components/ItemStorageComponent.h"
#include "serial/SerialContainers.h"
#include "support/BlockWorld.h"
#include "support/LogCapture.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"

namespace mgrindingbowltest {

using testutil::NetWorld;
using Position = Machine::Position;

class MGrindingBowlTest : public testutil::ContentWorldTest {
protected:
    void SetUp() override {
        ContentWorldTest::SetUp();
        world->put({0, 0, 0}, "main:grindingBowl");
        machine = world->machineAt<MGrindingBowl>({0, 0, 0});
    }
    void TearDown() override {
        machine.reset();
        world.reset();
    }
    ItemStore& store(const std::string& name) {
        return machine->getComponent<ItemStorageComponent>().container.store(name);
    }
    void press(int times) {
        for (int k = 0; k < times; ++k) machine->grind();
    }

    std::shared_ptr<MGrindingBowl> machine;
};

// Presses from a fresh input and output; items in and out always add up.
TEST_F(MGrindingBowlTest, PressesGrindOneItemInTwenty) {
    struct Case {
        const char* what;
        int wheat;
        ItemStack output;
        int presses;
        unsigned progress;
        int wheatAfter;
        const char* outputAfter;
    } cases[] = {
        {"19 presses", 3, ItemStack(), 19, 19, 3, "empty"},
        {"the 20th grinds one", 3, ItemStack(), 20, 0, 2, "1 main:flour"},
        {"two items in 40", 3, ItemStack(), 40, 0, 1, "2 main:flour"},
        {"the last item", 1, ItemStack(), 25, 0, 0, "1 main:flour"},
        {"an output with room for one", 2, ItemStack("main:flour", 255), 20, 0, 1, "256 main:flour"},
        {"a full output: presses do nothing", 2, ItemStack("main:flour", 256), 30, 0, 2, "256 main:flour"},
        {"another kind in the output", 2, ItemStack("main:stick", 1), 30, 0, 2, "1 main:stick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store("output").setStackInSlot(0, c.output);
        store("input").setStackInSlot(0, c.wheat ? ItemStack("main:wheat", c.wheat) : ItemStack());
        ASSERT_EQ(machine->getProgress(), 0u);
        press(c.presses);
        EXPECT_EQ(machine->getProgress(), c.progress);
        EXPECT_EQ(machine->inputSlot().getStackSize(), c.wheatAfter);
        EXPECT_EQ(testutil::describeStack(machine->outputSlot()), c.outputAfter);
        store("input").setStackInSlot(0, ItemStack());
    }
}

// Another kind in the input starts anew; more of the same kind keeps the
// presses; an emptied input loses them. Items without a grinding output
// are not admitted.
TEST_F(MGrindingBowlTest, ProgressFollowsTheInput) {
    EXPECT_TRUE(store("input").isAllowedStackInSlot(0, ItemStack("main:wheat", 1)));
    EXPECT_FALSE(store("input").isAllowedStackInSlot(0, ItemStack("main:stick", 1)));
    EXPECT_FALSE(store("output").isAllowedStackInSlot(0, ItemStack("main:flour", 1)));
    store("input").setStackInSlot(0, ItemStack("main:wheat", 1));
    press(12);
    store("input").setStackInSlot(0, ItemStack("main:wheat", 5));
    EXPECT_EQ(machine->getProgress(), 12u);
    store("input").setStackInSlot(0, blockRegistry.getBlockByName("main:coalOre").toItemStack(1));
    EXPECT_EQ(machine->getProgress(), 0u);
    press(20);
    EXPECT_EQ(testutil::describeStack(machine->outputSlot()), "1 main:coal");
    store("output").setStackInSlot(0, ItemStack());
    store("input").setStackInSlot(0, ItemStack("main:wheat", 1));
    press(3);
    store("input").setStackInSlot(0, ItemStack());
    EXPECT_EQ(machine->getProgress(), 0u);
}

// The presses read back; 20 or more is refused and logged; the stores keep
// their stacks.
TEST_F(MGrindingBowlTest, ProgressInTheState) {
    store("input").setStackInSlot(0, ItemStack("main:wheat", 4));
    press(7);
    std::vector<uint8_t> entry;
    machine->serializeMachineFile(entry);
    auto loaded = std::make_shared<MGrindingBowl>(*world, Position(0, 0, 0));
    loaded->deserializeMachineFile(entry.data(), entry.size());
    EXPECT_EQ(loaded->getProgress(), 7u);
    loaded->grind();
    EXPECT_EQ(loaded->getProgress(), 8u) << "the loaded input continues the item";

    struct Case {
        uint32_t read, kept;
    } cases[] = {{19, 19}, {20, 0}, {0xFFFFFFFF, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        std::vector<uint8_t> own;
        serializeInto(own, c.read);
        size_t before = log.with("refused").size();
        loaded->deserializeState(own.data(), own.size());
        EXPECT_EQ(loaded->getProgress(), c.kept);
        EXPECT_EQ(log.with("refused").size(), before + (c.read == c.kept ? 0 : 1));
        EXPECT_EQ(loaded->inputSlot().getStackSize(), 4);
    }
}

} // namespace mgrindingbowltest
