// Casing connectors set with the screwdriver: the meta, the machine's
// connector list and the networks change together, and the connectors
// beside the casing join or leave.
#include "blocks/kinds/Casing.h"

#include <gtest/gtest.h>

#include "core/Async.h"
#include "items/ItemRegistry.h"
#include "support/NetworkFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/TestUtil.h"

namespace casingtest {

using testutil::NetWorld;
using Position = Machine::Position;

class CasingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        testitems::registerTestItems();
        itemRegistry.registerItem<testitems::PlainItem>("main:screwdriver", "Screwdriver");
        recorder = itemRegistry.registerItem<testutil::UseRecorder>("test:recorder");
        world = std::make_unique<NetWorld>(dir.file("w.kelmorvane"));
        world->hold({-16, -16, -16}, {16, 16, 0});
        player = world->addPlayer();
    }
    void TearDown() override {
        player.reset();
        world.reset();
        itemRegistry.shutdown();
    }
    void hold(const std::string& item) { player->selectedStack() = ItemStack(itemRegistry.getItemByName(item), 1); }
    void click(const Position& position, Side face) {
        Block* block = world->getBlockAt(position);
        ASSERT_NE(block, nullptr);
        block->onInteract(*world, *player, position, face, RGBABytes{});
    }
    // Whether the root list of the kind holds the port in front of the
    // casing face, leading to the machine.
    template <typename W>
    bool hasPort(const Position& casing, Side face, const Position& machine) {
        Position cell = casing + face.out();
        const Wiring::PortList& ports = world->root<W>().getOwnPorts();
        std::optional<uint64_t> k = Wiring::findPortIndex(ports, glm::ivec3(cell.x, cell.y, cell.z), face.opposite());
        return k && ports[*k].machinePos == glm::ivec3(machine.x, machine.y, machine.z);
    }

    testutil::TempDir dir;
    testutil::NetworkCatalogue catalogue;
    std::unique_ptr<NetWorld> world;
    std::shared_ptr<Player> player;
    testutil::UseRecorder* recorder = nullptr;
};

// Clicking one face cycles its connector through every kind and back, with
// the port in the kind's network only; a wire beside the face joins only an
// electric connector. Clicking another face moves the connector there as an
// electric input.
TEST_F(CasingTest, ScrewdriverSetsAndCyclesConnectors) {
    const Position machine(0, 0, 0), casing(1, 0, 0), wire(2, 0, 0);
    auto structure = world->place(machine, "test:structure");
    world->put(casing, "main:tinCasing");
    world->anchor(casing, machine);
    world->put(wire, "main:copperWire");
    hold("main:screwdriver");
    auto& connectors = structure->getComponent<MultiBlockComponent>();

    const struct {
        int kind;
        bool electric, data, fluid;
    } cycle[] = {{1, true, false, false}, {2, true, false, false}, {3, false, true, false},
                 {4, false, false, true}, {5, false, false, true}, {0, false, false, false},
                 {1, true, false, false}};
    for (const auto& c : cycle) {
        SCOPED_TRACE(c.kind);
        click(casing, Side::East);
        EXPECT_EQ(world->metaAt(casing), 16 * Side::East.asNumber() + c.kind);
        EXPECT_EQ(hasPort<ElectricWiring>(casing, Side::East, machine), c.electric);
        EXPECT_EQ(hasPort<DataWiring>(casing, Side::East, machine), c.data);
        EXPECT_EQ(hasPort<FluidWiring>(casing, Side::East, machine), c.fluid);
        EXPECT_EQ((world->metaAt(wire) & Side::West.mask()) != 0, c.electric);
        const auto& list = connectors.getCasingConnectors();
        ASSERT_EQ(list.size(), c.kind == 0 ? 0u : 1u);
        if (c.kind != 0) {
            EXPECT_EQ(list[0].type, c.kind);
            EXPECT_EQ(list[0].dx, 1);
            EXPECT_EQ(list[0].side, Side::East.asNumber());
        }
    }

    click(casing, Side::North);
    EXPECT_EQ(world->metaAt(casing), 16 * Side::North.asNumber() + 1);
    EXPECT_FALSE(hasPort<ElectricWiring>(casing, Side::East, machine));
    EXPECT_TRUE(hasPort<ElectricWiring>(casing, Side::North, machine));
    EXPECT_EQ(world->metaAt(wire) & Side::West.mask(), 0);
    ASSERT_EQ(connectors.getCasingConnectors().size(), 1u);
    EXPECT_EQ(connectors.getCasingConnectors()[0].side, Side::North.asNumber());
}

// Without a screwdriver, a casing of a machine hands the interaction to the
// machine's own block at the machine's position; a casing of no machine gets
// the default interaction, with or without a screwdriver, and keeps its meta.
TEST_F(CasingTest, OtherInteractionsGoToTheMachineOrTheDefault) {
    const Position machine(0, 0, 0), casing(0, 1, 0), lone(5, 5, 0);
    world->place(machine, "test:structure");
    world->put(casing, "main:tinCasing");
    world->anchor(casing, machine);
    world->put(lone, "main:tinCasing");
    hold("test:recorder");
    click(casing, Side::Top);
    click(lone, Side::Top);
    EXPECT_EQ(recorder->uses, (std::vector<Position>{machine, lone}));
    EXPECT_EQ(world->metaAt(casing), 0);
    hold("main:screwdriver");
    click(lone, Side::Top);
    EXPECT_EQ(world->metaAt(lone), 0);
    EXPECT_TRUE(world->root<ElectricWiring>().getOwnPorts().empty());
}

} // namespace casingtest
