// The accumulator's panel over a server connection: the stored energy is
// pushed only when it changes, in its wire form; the push decodes only
// whole payloads and never runs on the host; the slots' highlights.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/Color.h"
#include "machines/MAccumulator.h"
#include "machines/components/ElectricComponent.h"
#include "panels/AccumulatorController.h"
#include "support/ControllerLink.h"
#include "support/PlayerFixtures.h"
#include "support/SlotHighlightTable.h"

namespace accumulator_controller_test {

using Bytes = std::vector<uint8_t>;

// The link comes first because members are built in declaration order and the machine takes its
// world from it. Once constructed, the panel is open on both ends and nothing from the opening is
// left in the host's sent messages.
struct AccumulatorScene {
    testutil::ControllerLink link{true};
    std::shared_ptr<MAccumulator> machine = std::make_shared<MAccumulator>(link.hostWorld(), Machine::Position{0, 0, 0});

    AccumulatorScene() {
        link.host->connectController<InventoryController>("main:AccumulatorController", machine);
        link.pump();
        // Drops what the host sent while opening, so the first case sees only its own step.
        link.takeHostSent();
    }
    // A cast to a reference throws std::bad_cast for a panel of another type, so a test can't go
    // on with the wrong one.
    AccumulatorController& host() { return dynamic_cast<AccumulatorController&>(*link.hostPanel()); }
    AccumulatorController& client() { return dynamic_cast<AccumulatorController&>(*link.shownPanel()); }
    ElectricComponent& store() { return machine->getComponent<ElectricComponent>(); }
};

TEST(AccumulatorControllerTest, TheEnergyIsPushedOnlyWhenItChanges) {
    AccumulatorScene scene;
    // Counted from 0, index 11 is the last of the 12 operations. An operation registered earlier
    // would shift it and fail here.
    EXPECT_EQ(scene.client().showEnergy.getIndex(), 11);
    EXPECT_EQ(scene.client().getOperationCount(), 12u);
    const struct {
        const char* name;
        int add;
        // The payloads expected from that one step, low byte first: 100000 is 0x000186A0, so A0 86
        // 01 00. An empty list means no push at all.
        std::vector<Bytes> pushed;
    } cases[] = {
        {"empty, as the panel starts", 0, {}},
        {"charged full", 100000, {{0xA0, 0x86, 0x01, 0x00}}},
        {"unchanged", 0, {}},
        {"back to nothing", -100000, {{0, 0, 0, 0}}},
        {"still nothing", 0, {}},
    };
    // The cases share one scene and build on each other, so their order matters: the sum runs 0,
    // 100000, 100000, 0, 0.
    int expected = 0;
    for (const auto& c : cases) {
        scene.store().addEnergy(c.add);
        expected += c.add;
        scene.link.step();
        EXPECT_EQ(scene.link.takeHostCalls(scene.client().showEnergy.getIndex()), c.pushed) << c.name;
        // Checked in steps without a push too, where the client must still hold the last value it
        // was given.
        EXPECT_EQ(scene.client().getEnergy(), expected) << c.name;
    }
}

TEST(AccumulatorControllerTest, ThePushTakesWholePayloadsOnTheClientOnly) {
    AccumulatorScene scene;
    AccumulatorController& client = scene.client();
    const uint8_t index = client.showEnergy.getIndex();
    const Bytes value{0x39, 0x30, 0x00, 0x00}; // 12345
    client.dispatch(1, index, value.data(), value.size());
    EXPECT_EQ(client.getEnergy(), 12345);
    // One byte short and one too many. Reading just the first four of the five bytes would give
    // 0x04030201, 67305985, instead of leaving 12345.
    for (const Bytes& partial : {Bytes{1, 2, 3}, Bytes{1, 2, 3, 4, 5}}) {
        client.dispatch(2, index, partial.data(), partial.size());
        EXPECT_EQ(client.getEnergy(), 12345) << partial.size() << " bytes";
    }
    // Comes while the client still holds 12345, so a 0 proves the empty payload was applied and
    // not skipped.
    client.dispatch(3, index, nullptr, 0);
    EXPECT_EQ(client.getEnergy(), 0) << "an empty payload is the value 0";
    // The bytes are those the client accepted above, so only the side differs.
    scene.host().dispatch(4, index, value.data(), value.size());
    EXPECT_EQ(scene.host().getEnergy(), 0) << "the host takes no push";
}

// Both machine slots light up while the cursor holds an energy item; the
// player's slots while they hold one, whatever the cursor holds.
TEST(AccumulatorControllerTest, SlotHighlights) {
    AccumulatorScene scene;
    testutil::PlayerItems& items = testutil::playerItems();
    const ItemStack battery(&items.battery, 1), apples(items.apple, 3);
    const glm::vec4 none(0.0f), lit = Color::inputHighlight;
    // Each row gives the slot group, the cursor's stack, the slot's own stack and the colour
    // expected. The supplyExtra row shows that a name merely starting like a machine slot's gets
    // no highlight.
    testutil::expectSlotHighlights(scene.client(), scene.link.shown(), {
        {"machine.supply empty, battery on the cursor", "machine.supply", battery, {}, lit},
        {"machine.drain holding apples, battery on the cursor", "machine.drain", battery, apples, lit},
        {"machine.supply holding battery, nothing on the cursor", "machine.supply", {}, battery, none},
        {"machine.drain empty, apples on the cursor", "machine.drain", apples, {}, none},
        {"machine.supplyExtra empty, battery on the cursor", "machine.supplyExtra", battery, {}, none},
        {"player.inventory holding battery, nothing on the cursor", "player.inventory", {}, battery, lit},
        {"player.inventory holding apples, battery on the cursor", "player.inventory", battery, apples, none},
        {"player.equipment empty, battery on the cursor", "player.equipment", battery, {}, none},
    });
}

} // namespace accumulator_controller_test
