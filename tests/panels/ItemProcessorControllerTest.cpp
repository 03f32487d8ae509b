// The item processors' panels opened by a right click on a built macerator
// and electric furnace: the state pushed, a trigger channel set as the entry
// does reaching the machine and not echoed back, hostile triggers and
// channels and a removed machine changing nothing, and the upgrade lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "gui/Color.h"
#include "machines/MElectricFurnace.h"
#include "machines/MMacerator.h"
#include "panels/ItemProcessorController.h"
#include "support/MachinePanelWorld.h"

namespace item_processor_controller_test {

using Channel = DataLink::Channel;
using Trigger = MItemProcessor::Trigger;

// Runs every typed test once for each machine type M. SetUp builds M's structure and opens its
// panel, so a test body starts with both in hand; a failed ASSERT in SetUp ends the test before
// its body runs.
template <typename M>
class ItemProcessorControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        machine = w.placeStructure<M>(at, M::machineBlockName);
        ASSERT_NE(machine, nullptr);
        panel = w.rightClick<ItemProcessorController<M>>(at);
        ASSERT_NE(panel, nullptr);
    }

    // Declared first and so destroyed last: the fixture's hold on the machine goes before the
    // world does.
    testutil::MachinePanelWorld w;
    const Machine::Position at{0, 0, 4};
    std::shared_ptr<M> machine;
    ItemProcessorController<M>* panel = nullptr;
};

using Machines = ::testing::Types<MMacerator, MElectricFurnace>;
TYPED_TEST_SUITE(ItemProcessorControllerTest, Machines);

TYPED_TEST(ItemProcessorControllerTest, ATriggerChannelReachesTheMachineAndHostileValuesChangeNothing) {
    auto& panel = *this->panel;
    auto& machine = *this->machine;
    // The indices are pinned as literals, so a change in how the controller numbers its calls
    // fails here.
    EXPECT_EQ(panel.pushState.getIndex(), 11);
    EXPECT_EQ(panel.setTriggerChannel.getIndex(), 12);
    // Set on the machine itself, not through the panel, so only the panel's step can bring
    // Channel3 into the mirror.
    machine.setTriggerToChannel(Trigger::InputEmpty, Channel::Channel3);
    this->w.stepPanel();
    EXPECT_EQ(panel.triggerChannels[0], Channel::Channel3);

    // The picker writes the mirror, then the entry sends it.
    panel.triggerChannels[1] = Channel::Channel1;
    panel.setTriggerChannel(Trigger::NotEnoughPower, panel.triggerChannels[1]);
    EXPECT_EQ(machine.getTriggerOutputChannel(Trigger::NotEnoughPower), Channel::Channel1);
    EXPECT_FALSE(machine.syncChannelTable(panel.triggerChannels)) << "the host's table already holds it";

    // Plain bytes, so that values outside the enums can be cast in. Each row spoils one argument
    // and leaves the other acceptable, which ties a refusal to a single cause.
    const struct {
        const char* name;
        uint8_t trigger;
        std::optional<uint8_t> channel;
    } refused[] = {
        {"trigger 2", 2, 0},
        {"trigger 255", 255, std::nullopt},
        {"channel 4", 0, 4},
        {"channel 255", 1, 255},
    };
    // Both triggers are read back on the machine and in the mirror after each call, so a bad index
    // that landed on a neighbouring entry would show too.
    for (const auto& c : refused) {
        std::optional<Channel> channel;
        if (c.channel) channel = static_cast<Channel>(*c.channel);
        panel.setTriggerChannel(static_cast<Trigger>(c.trigger), channel);
        EXPECT_EQ(machine.getTriggerOutputChannel(Trigger::InputEmpty), Channel::Channel3) << c.name;
        EXPECT_EQ(machine.getTriggerOutputChannel(Trigger::NotEnoughPower), Channel::Channel1) << c.name;
        EXPECT_EQ(panel.triggerChannels[0], Channel::Channel3) << c.name;
        EXPECT_EQ(panel.triggerChannels[1], Channel::Channel1) << c.name;
    }

    // No channel removes the trigger's.
    panel.setTriggerChannel(Trigger::InputEmpty, std::nullopt);
    EXPECT_EQ(machine.getTriggerOutputChannel(Trigger::InputEmpty), std::nullopt);

    // The channel was cleared just above, so if Channel2 still got through to the removed machine
    // it would differ from the expected empty value.
    machine.onRemoving();
    panel.setTriggerChannel(Trigger::InputEmpty, Channel::Channel2);
    EXPECT_EQ(machine.getTriggerOutputChannel(Trigger::InputEmpty), std::nullopt);
}

TEST(ItemProcessorUpgradeStatTest, RatingsReadWithTheirSignAndColour) {
    using C = ItemProcessorController<MMacerator>;
    // Zero takes a plus sign but the faded colour. INT32_MIN is there because its magnitude does
    // not fit an int32_t: negating it to print the digits would overflow.
    const struct {
        int32_t value;
        const char* text;
        glm::vec4 color;
    } cases[] = {
        {4, "+4 speed", Color::positiveStat},
        {0, "+0 speed", Color::faded},
        {-2, "-2 speed", Color::negativeStat},
        {INT32_MIN, "-2147483648 speed", Color::negativeStat},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(C::formatUpgradeStat(c.value, "speed"), c.text);
        EXPECT_EQ(C::getUpgradeStatColor(c.value), c.color) << c.text;
    }
}

} // namespace item_processor_controller_test
