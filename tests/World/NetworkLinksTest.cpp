// Network links over small local worlds: what each machine side sees of its
// network, energy drawn nearest first, fluid pumped from the world through
// pipes into a barrel, and data channels carried by a cable.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "World/Chunk.h"
#include "core/Async.h"
#include "support/NetworkFixtures.h"
#include "support/TestUtil.h"

namespace networklinkstest {

using testutil::net;
using testutil::NetWorld;
using Position = Machine::Position;

class NetworkLinksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        world = std::make_unique<NetWorld>(dir.file("w.kelmorvane"));
        world->hold({-16, -16, -16}, {32, 16, 0});
    }
    void TearDown() override { world.reset(); }

    void line(int from, int to, int y, const std::string& name) {
        for (int x = from; x <= to; ++x) world->put({x, y, 0}, name);
    }

    testutil::TempDir dir;
    testutil::NetworkCatalogue catalogue;
    std::unique_ptr<NetWorld> world;
};

// A side without a port gets the shared empty link; a side with a port but
// nothing beyond gets a link without endpoints; both move nothing.
TEST_F(NetworkLinksTest, SidesWithoutANetworkMoveNothing) {
    auto lamp = world->place({0, 0, 0}, "test:lamp");
    auto consumer = world->place({4, 0, 0}, "test:consumer");
    world->steps(2);
    // The lamp has no electric or fluid port at all.
    EXPECT_EQ(ElectricLink::get(*lamp, Side::East), ElectricLink::dummyLink);
    EXPECT_EQ(FluidLink::get(*lamp, Side::East), FluidLink::dummyLink);
    EXPECT_EQ(DataLink::get(*lamp, Side::East), DataLink::dummyLink);
    EXPECT_EQ(ElectricLink::dummyLink->drainEnergy(10), 0);
    EXPECT_EQ(FluidLink::dummyLink->pullFluid("main:water", 10), 0);
    EXPECT_EQ(FluidLink::dummyLink->pushFluid("main:water", 10), 0);
    EXPECT_FALSE(FluidLink::dummyLink->getDefaultFluid());
    DataLink::Channels channels;
    DataLink::dummyLink->combineStates(channels);
    EXPECT_EQ(channels, DataLink::Channels());
    // The consumer's port in open air: a link of its own, empty.
    auto open = ElectricLink::get(*consumer, Side::North);
    EXPECT_NE(open, ElectricLink::dummyLink);
    EXPECT_TRUE(open->getEndpoints().empty());
    EXPECT_EQ(open->drainEnergy(10), 0);
    EXPECT_EQ(open->getPortPos(), glm::ivec3(4, 1, 0));
    EXPECT_EQ(open->getPortSide(), Side::South);
}

// Machines face to face without a wire: each side's link holds the other
// machine with the face that touches. A machine that refuses draining from
// the face it turns to the network is no endpoint of links that reach it;
// draining stops at the first endpoint that satisfies the request.
TEST_F(NetworkLinksTest, EnergyEndpointsNearestFirst) {
    auto consumer = world->place({0, 0, 0}, "test:consumer");
    auto touching = world->place({1, 0, 0}, "test:generator");
    world->steps(2);
    auto direct = ElectricLink::get(*consumer, Side::East);
    ASSERT_EQ(direct->getEndpoints().size(), 1u);
    EXPECT_EQ(direct->getEndpoints()[0].machine.lock(), touching);
    EXPECT_EQ(direct->getEndpoints()[0].side, Side::West);

    // A run West of the consumer with generators beside it 3 and 7 cells
    // away, and one 5 cells away that refuses draining towards the run.
    line(-7, -1, 0, "main:copperWire");
    auto near = world->place({-3, 1, 0}, "test:generator");
    auto far = world->place({-7, 1, 0}, "test:generator");
    auto refusing = world->place({-5, -1, 0}, "test:generator");
    net(refusing).drainMask = 0;
    world->steps(2);
    auto link = ElectricLink::get(*consumer, Side::West);
    std::vector<std::shared_ptr<Machine>> ends;
    for (const auto& endpoint : link->getEndpoints()) ends.push_back(endpoint.machine.lock());
    EXPECT_EQ(ends, (std::vector<std::shared_ptr<Machine>>{near, far}));

    int nearHeld = near->getComponent<ElectricComponent>().getEnergy();
    int farHeld = far->getComponent<ElectricComponent>().getEnergy();
    ASSERT_GT(nearHeld, 5);
    EXPECT_EQ(link->drainEnergy(5), 5);
    EXPECT_EQ(near->getComponent<ElectricComponent>().getEnergy(), nearHeld - 5);
    EXPECT_EQ(far->getComponent<ElectricComponent>().getEnergy(), farHeld);
    EXPECT_EQ(link->drainEnergy(nearHeld - 5 + 3), nearHeld - 5 + 3);
    EXPECT_EQ(far->getComponent<ElectricComponent>().getEnergy(), farHeld - 3);
    // A removed machine drops out at once.
    world->put({-7, 1, 0}, "main:air");
    far.reset();
    ends.clear();
    EXPECT_EQ(link->drainEnergy(1000000), 0);
}

// A pump against open water takes it unit by unit (the block shrinks, then
// turns to air) and pushes it through a pipe run into a barrel.
TEST_F(NetworkLinksTest, PumpMovesFluidThroughPipesIntoABarrel) {
    auto pump = world->place({0, 0, 0}, "test:pump");
    auto barrel = world->place({20, 0, 0}, "test:barrel");
    line(1, 19, 0, "main:fluidPipe");
    world->steps(1);
    world->setBlockAt({-1, 0, 0}, "main:waterBlock", 5, false);
    // The pump's West side has a port but nothing beyond it but the water.
    auto in = FluidLink::get(*pump, Side::West);
    EXPECT_TRUE(in->getEndpoints().empty());
    EXPECT_EQ(in->getDefaultFluid(), std::optional<std::string>("main:water"));
    EXPECT_EQ(in->pullFluid("main:water", 2), 2);
    EXPECT_EQ(world->metaAt({-1, 0, 0}), 3);
    EXPECT_EQ(in->pullFluid("main:water", 0), 0);
    EXPECT_EQ(in->pullFluid("main:water", 10), 4);
    EXPECT_EQ(world->getBlockAt({-1, 0, 0})->getName(), "main:air");

    world->setBlockAt({-1, 0, 0}, "main:waterBlock", 255, false);
    world->steps(5);
    EXPECT_EQ(net(pump).pumped, "main:water");
    EXPECT_GT(barrel->getComponent<FluidComponent>().getFluidAmount("main:water"), 0);
    EXPECT_EQ(barrel->getComponent<FluidComponent>().getFluidAmount("main:water") +
                  pump->getComponent<FluidComponent>().getFluidAmount("main:water") + 1 +
                  world->metaAt({-1, 0, 0}),
              256);
    // A pipe and a cable side by side never join: the barrel sees no pump
    // through a cable.
    auto out = FluidLink::get(*pump, Side::East);
    ASSERT_EQ(out->getEndpoints().size(), 1u);
    EXPECT_EQ(out->getEndpoints()[0].machine.lock(), barrel);
}

// A data cable from a clock to a lamp: the lamp's rules fire once per edge
// of the clock's channel, across a chunk border.
TEST_F(NetworkLinksTest, CableCarriesTheClocksChannels) {
    auto clock = world->place({10, 0, 0}, "test:clock");
    auto lamp = world->place({20, 0, 0}, "test:lamp");
    line(11, 19, 0, "main:dataCable");
    world->steps(2);
    EXPECT_TRUE(net(lamp).verbs.empty());
    net(clock).channels = DataLink::Channels::fromRepr(1);
    world->steps(3);
    EXPECT_EQ(net(lamp).verbs, (std::vector<std::string>{"TurnOn"}));
    net(clock).channels = DataLink::Channels();
    world->steps(2);
    EXPECT_EQ(net(lamp).verbs, (std::vector<std::string>{"TurnOn", "TurnOff"}));
    // A cut cable carries nothing from the step after the cut on.
    world->put({15, 0, 0}, "main:air");
    world->steps(1);
    net(clock).channels = DataLink::Channels::fromRepr(1);
    world->steps(3);
    EXPECT_EQ(net(lamp).verbs.size(), 2u);
}

// The lamp hears the cable as it stands at each step: joined, cut, mended,
// turned away from and back to, and with the clock at its other end taken
// away and put back.
TEST_F(NetworkLinksTest, LampHearsTheCableOfTheMoment) {
    std::shared_ptr<Machine> clock = world->place({10, 0, 0}, "test:clock");
    auto lamp = world->place({20, 0, 0}, "test:lamp");
    line(11, 14, 0, "main:dataCable");
    line(16, 19, 0, "main:dataCable");
    net(clock).channels = DataLink::Channels::fromRepr(1);
    auto turn = [&](Side side) { net(lamp).inputSide = net(lamp).outputSide = side; };
    const struct {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> verbs; // all of them so far
    } cases[] = {
        {"a gap in the cable", [] {}, {}},
        {"the gap closed", [&] { world->put({15, 0, 0}, "main:dataCable"); }, {"TurnOn"}},
        {"the cable cut", [&] { world->put({15, 0, 0}, "main:air"); }, {"TurnOn", "TurnOff"}},
        {"the cable mended", [&] { world->put({15, 0, 0}, "main:dataCable"); }, {"TurnOn", "TurnOff", "TurnOn"}},
        {"the lamp turned away", [&] { turn(Side::East); }, {"TurnOn", "TurnOff", "TurnOn", "TurnOff"}},
        {"the lamp turned back", [&] { turn(Side::West); }, {"TurnOn", "TurnOff", "TurnOn", "TurnOff", "TurnOn"}},
        {"the clock taken away", [&] { world->put({10, 0, 0}, "main:air"); },
         {"TurnOn", "TurnOff", "TurnOn", "TurnOff", "TurnOn", "TurnOff"}},
        {"a sending clock put back",
         [&] {
             clock = world->place({10, 0, 0}, "test:clock");
             net(clock).channels = DataLink::Channels::fromRepr(1);
         },
         {"TurnOn", "TurnOff", "TurnOn", "TurnOff", "TurnOn", "TurnOff", "TurnOn"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        world->steps(3);
        EXPECT_EQ(net(lamp).verbs, c.verbs);
    }
}

} // namespace networklinkstest
