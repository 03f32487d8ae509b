// The logic box between a stand-in clock that sends chosen channels and a
// lamp: its operations over every input set, its sides, unknown operators
// and its configuration.
#include <gtest/gtest.h>

#include "machines/MLogicBox.h"
#include "machines/MQuartzClock.h"
#include "machines/MachineConfig.h"
#include "machines/components/DataCableComponent.h"
#include "support/MachineKindFixture.h"

namespace logicboxtest {

using Position = Machine::Position;
using Channels = DataLink::Channels;
using Op = MLogicBox::Operator;
using C = DataLink::Channel;

class LogicBoxTest : public testutil::MachineKindTest {
protected:
    // Sender → cable → box (input West) → cable → lamp.
    void build() {
        sender = world->place({-3, 0, 0}, "test:clock");
        line({-2, 0, 0}, {-1, 0, 0}, "main:dataCable");
        box = place<MLogicBox>({0, 0, 0}, "main:logicBox", Side::West.asNumber());
        line({1, 0, 0}, {2, 0, 0}, "main:dataCable");
        lamp = world->place({3, 0, 0}, "test:lamp");
    }
    Channels seenByLamp() { return lamp->getComponent<DataCableComponent>().getLastKnownInputs(); }

    std::shared_ptr<Machine> sender, lamp;
    std::shared_ptr<MLogicBox> box;
};

Channels set(std::initializer_list<int> channels) {
    Channels out;
    for (int c : channels) out += static_cast<C>(c);
    return out;
}

// Each row: the operations, an input set, and the output set the lamp sees.
TEST_F(LogicBoxTest, OperationsOverTheNetwork) {
    build();
    using Ops = std::array<MLogicBox::Operation, 4>;
    const Ops none{};
    const Ops copyAndXor{{{C::Channel0, Op::Copy, C::Channel1}, {}, {}, {C::Channel2, Op::Xor, C::Channel3}}};
    const Ops each{{{C::Channel0, Op::True, C::Channel0},
                    {C::Channel0, Op::Not, C::Channel1},
                    {C::Channel2, Op::And, C::Channel3},
                    {C::Channel1, Op::Or, C::Channel2}}};
    // Input channel 0 read as A and as B, each alone and with another.
    const Ops fromZero{{{C::Channel3, Op::Copy, C::Channel0},
                        {C::Channel0, Op::Or, C::Channel2},
                        {C::Channel0, Op::And, C::Channel0},
                        {C::Channel1, Op::Not, C::Channel0}}};
    const struct {
        const char* what;
        Ops ops;
        Channels in, out;
    } cases[] = {
        {"all false: nothing", none, set({0, 1, 2, 3}), set({})},
        {"copy reads input B", copyAndXor, set({1}), set({0})},
        {"copy ignores input A", copyAndXor, set({0}), set({})},
        {"xor of one", copyAndXor, set({2}), set({3})},
        {"xor of both", copyAndXor, set({2, 3}), set({})},
        {"xor of the other", copyAndXor, set({1, 3}), set({0, 3})},
        {"true without input; not; and; or", each, set({}), set({0, 1})},
        {"and of both, or of one", each, set({2, 3}), set({0, 1, 2, 3})},
        {"not of a lit channel", each, set({1}), set({0, 3})},
        {"channel 0 lit", fromZero, set({0}), set({0, 1, 2})},
        {"channel 0 dark", fromZero, set({1}), set({3})},
        {"channel 0 dark, another lit", fromZero, set({2, 3}), set({1, 3})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box->operations = c.ops;
        box->updateLookupTable();
        testutil::net(sender).channels = c.in;
        world->steps(3); // sender, box and lamp each publish once
        EXPECT_EQ(box->getComponent<DataCableComponent>().getLastKnownInputs(), c.in);
        EXPECT_EQ(seenByLamp(), c.out);
        EXPECT_EQ(box->computeCombinedOutput(c.in), c.out);
    }
}

// The meta value is the input side, the opposite side the output: a box at
// meta 5 reads from Top and writes to Bottom, and registers both as ports.
TEST_F(LogicBoxTest, SidesFollowTheMeta) {
    for (int meta = 0; meta < 6; ++meta) {
        SCOPED_TRACE(meta);
        auto at = place<MLogicBox>({2 * meta, 4, 0}, "main:logicBox", static_cast<uint8_t>(meta));
        EXPECT_EQ(at->getDataInputSide(), Side(meta));
        EXPECT_EQ(at->getDataOutputSide(), Side(meta ^ 1));
        world->steps(1);
        EXPECT_EQ(at->getComponent<DataCableComponent>().getConnectedSides(),
                  Side(meta).mask() | Side(meta ^ 1).mask());
    }
}

// An operator outside the seven is false and logged at each evaluation;
// the box keeps working for its other channels.
TEST_F(LogicBoxTest, UnknownOperatorIsFalse) {
    auto at = place<MLogicBox>({0, 0, 0}, "main:logicBox");
    at->operations[0] = {C::Channel0, static_cast<Op>(9), C::Channel0};
    at->operations[1] = {C::Channel0, Op::True, C::Channel0};
    at->updateLookupTable();
    EXPECT_EQ(log.with("unrecognised operator ID '9'").size(), 16u);
    EXPECT_EQ(at->computeCombinedOutput(set({0, 1, 2, 3})), set({1}));
}

// The operations go with a configuration to another box (and rebuild its
// table), not to a clock; saved state rebuilds the table when read.
TEST_F(LogicBoxTest, ConfigurationAndStateRebuildTheTable) {
    auto from = place<MLogicBox>({0, 0, 0}, "main:logicBox");
    auto to = place<MLogicBox>({2, 0, 0}, "main:logicBox");
    auto clock = place<MQuartzClock>({4, 0, 0}, "main:quartzClock");
    from->operations[2] = {C::Channel1, Op::Or, C::Channel3};
    from->updateLookupTable();
    MachineConfig config;
    from->saveConfig(config);
    EXPECT_EQ(config.blockName, "main:logicBox");
    EXPECT_EQ(config.displayName, "Logic Box");
    EXPECT_TRUE(to->loadConfig(config));
    EXPECT_TRUE(to->isChannelOpListSame(from->operations));
    EXPECT_FALSE(clock->loadConfig(config));

    std::vector<uint8_t> entry;
    from->serializeMachineFile(entry);
    auto loaded = std::make_shared<MLogicBox>(*world, Position(6, 0, 0));
    loaded->deserializeMachineFile(entry.data(), entry.size());
    // The lamp-side answer comes from the rebuilt table: input {3} lights 2.
    loaded->getComponent<DataCableComponent>().deserializeState(std::vector<uint8_t>{0x80}.data(), 1);
    EXPECT_EQ(loaded->getActiveChannels(), set({2}));
}

} // namespace logicboxtest
