/*
 * These tests drive the component that turns changes on a machine's input channels into verbs sent
 * to that machine. In most of them step() sets the channels the machine sends, runs one update and
 * returns the verbs that arrived; since the test machine starts with input and output on one side,
 * what it sends is also what it hears. The component remembers the last inputs between updates, so
 * the order of steps matters and each result depends on the one before. Other tests cover how a
 * link joins several senders, how rules are edited and copied, and how settings and saved state
 * are read.
 */
#include "machines/components/DataCableComponent.h"

#include <gtest/gtest.h>

#include "core/Async.h"
#include "core/Log.h"
#include "support/MachineFixtures.h"
#include "support/TestUtil.h"
#include "support/WorldgenFixtures.h"

namespace {

using testutil::MachineWorld;
using testutil::TestMachine;
using Channel = DataLink::Channel;
using Rule = DataCableComponent::InputRule;

class DataCableComponentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initAsync(); }
    void SetUp() override {
        Log::init(dir.file("test.log"));
        world = std::make_unique<MachineWorld>(dir.file("w.kelmorvane"), std::vector<std::string>{"main:air"});
        chunk = std::make_unique<ChunkHandle>(world->readyChunk({0, 0, 0}));
        machine = std::make_shared<TestMachine>(*world, Machine::Position(0, 0, 0));
        // The machine owns the component, so this pointer is valid only until TearDown resets the
        // machine.
        cable = &machine->attach<DataCableComponent>();
    }
    void TearDown() override {
        // The machine was built on a reference to the world, so it is released first and the world
        // last.
        machine.reset();
        chunk.reset();
        world.reset();
    }
    // One step with the channels the machine sends, which it also receives
    // (input and output on one side).
    std::vector<std::string> step(std::initializer_list<Channel> on) {
        machine->channels = {};
        for (Channel c : on) machine->channels += c;
        // Verbs are cleared before the update so that the result holds this step's verbs alone.
        // The component is not reset, so its last known inputs carry over to the next call.
        machine->verbs.clear();
        machine->updateAll();
        return machine->verbs;
    }

    testutil::TempDir dir;
    testutil::ScopedBlockNames blocks{{}};
    std::unique_ptr<MachineWorld> world;
    std::unique_ptr<ChunkHandle> chunk;
    std::shared_ptr<TestMachine> machine;
    DataCableComponent* cable = nullptr;
};

using Verbs = std::vector<std::string>;

// Verbs fire once per edge, in rule order, and not while a channel stays.
TEST_F(DataCableComponentTest, RulesFireOncePerEdge) {
    cable->addInputRule({Channel::Channel1, true, "TurnOn"});
    cable->addInputRule({Channel::Channel1, false, "TurnOff"});
    cable->addInputRule({Channel::Channel1, true, "AlsoOn"});
    cable->addInputRule({Channel::Channel3, true, "Three"});
    struct Case {
        std::initializer_list<Channel> on;
        Verbs verbs;
    };
    // Each row starts from the channels of the row before. The first row fires nothing although an
    // "off" rule exists, because Channel1 was not on before. In the fifth row Channel1 drops while
    // Channel3 stays, so only TurnOff fires; in the sixth Channel3 drops, and no rule waits for
    // that.
    const Case steps[] = {
        {{}, {}},
        {{Channel::Channel1}, {"TurnOn", "AlsoOn"}},
        {{Channel::Channel1}, {}},
        {{Channel::Channel1, Channel::Channel3}, {"Three"}},
        {{Channel::Channel3}, {"TurnOff"}},
        {{}, {}},
        {{Channel::Channel1}, {"TurnOn", "AlsoOn"}},
    };
    int n = 0;
    for (const Case& c : steps) EXPECT_EQ(step(c.on), c.verbs) << "step " << n++;
    // Channel1 is bit 1, hence 2. Outputs and inputs agree because both use the same side.
    EXPECT_EQ(cable->getOutputs(), DataLink::Channels::fromRepr(2));
    EXPECT_EQ(cable->getLastKnownInputs(), DataLink::Channels::fromRepr(2));
}

// With input and output on different sides the machine does not hear
// itself; a changed side moves the registration on the next step.
TEST_F(DataCableComponentTest, SeparateSidesAndRegistration) {
    cable->addInputRule({Channel::Channel0, true, "On"});
    machine->inputSide = Side::West;
    machine->outputSide = Side::East;
    EXPECT_EQ(step({Channel::Channel0}), Verbs{});
    EXPECT_EQ(cable->getConnectedSides(), Side::West.mask() | Side::East.mask());
    // Only the input side changes, so West has to be dropped while East stays registered.
    machine->inputSide = Side::North;
    step({});
    EXPECT_EQ(cable->getConnectedSides(), Side::North.mask() | Side::East.mask());
}

// A network adds the outputs of the machines that send toward it.
TEST_F(DataCableComponentTest, LinkCombinesSendersOutputs) {
    // Channels are set before the update because the component takes its outputs from the machine
    // when it updates.
    auto sender = [&](int x, Side in, Side out, uint8_t channels) {
        auto m = std::make_shared<TestMachine>(*world, Machine::Position(x, 0, 0));
        m->inputSide = in;
        m->outputSide = out;
        m->channels = DataLink::Channels::fromRepr(channels);
        m->attach<DataCableComponent>();
        m->updateAll();
        return m;
    };
    auto facing = sender(1, Side::West, Side::East, 1);
    auto away = sender(2, Side::West, Side::East, 2);
    auto shared = sender(3, Side::North, Side::North, 4);
    auto gone = sender(4, Side::South, Side::South, 8);
    // "facing" is listed by its output side and adds 1. "away" is listed by its input side and
    // adds nothing. "shared" has one side for both and adds 4 although it is listed by another
    // face. "gone" is set up the same way and would add 8, so the result also shows that the link
    // does not keep a machine alive.
    DataLink link({{facing, Side::East}, {away, Side::West}, {shared, Side::South}, {gone, Side::South}});
    gone.reset();
    DataLink::Channels channels;
    link.combineStates(channels);
    EXPECT_EQ(channels, DataLink::Channels::fromRepr(1 | 4));
}

// Rule edits by index, and the panel's copy kept in step.
TEST_F(DataCableComponentTest, RuleEditsAndSync) {
    for (const char* verb : {"a", "b", "c"}) cable->addInputRule({Channel::Channel0, true, verb});
    // Removal shifts the later rules down, so from here on index 0 is "b" and index 1 is "c".
    // Indices 7 and 9 lie past the end and must change nothing.
    cable->removeInputRule(0);
    cable->removeInputRule(7);
    cable->setInputRuleVerb(9, "x");
    cable->setInputRuleChannel(1, Channel::Channel2);
    cable->setInputRuleDestState(0, false);
    std::vector<Rule> expected = {{Channel::Channel0, false, "b"}, {Channel::Channel2, true, "c"}};
    EXPECT_EQ(cable->getInputRules(), expected);

    std::vector<Rule> copy;
    // The return value tells whether the copy had to be changed: true when filling the empty copy,
    // false when it already matches, and true again after one verb is altered.
    EXPECT_TRUE(cable->syncInputRules(copy));
    EXPECT_EQ(copy, expected);
    EXPECT_FALSE(cable->syncInputRules(copy));
    copy[1].verb = "changed";
    EXPECT_TRUE(cable->syncInputRules(copy));
    EXPECT_EQ(copy, expected);
}

// The state keeps the channel sets and rules; after loading, a channel that
// was on when saved fires nothing; short or damaged states read as far as
// they go.
// Settings from a memory chip apply only within what a panel may make: at
// most maxInputRules rules with verbs of at most maxVerbLength bytes.
TEST_F(DataCableComponentTest, SettingsPastThePanelsLimitsChangeNothing) {
    const Rule kept{Channel::Channel2, true, "Kept"};
    struct Case {
        const char* name;
        size_t rules;
        size_t verbLength;
        bool applied;
    };
    // Both limits are inclusive, so each is tried at its exact value and at one more. Settings
    // over a limit are refused whole, not cut down to fit.
    const Case cases[] = {
        {"the most rules", DataCableComponent::maxInputRules, 4, true},
        {"one rule too many", DataCableComponent::maxInputRules + 1, 4, false},
        {"the longest verb", 1, DataCableComponent::maxVerbLength, true},
        {"a verb too long", 1, DataCableComponent::maxVerbLength + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (!cable->getInputRules().empty()) cable->removeInputRule(0);
        // One known rule is put back before each case, so refused settings show as this rule
        // surviving and accepted ones as its replacement.
        cable->addInputRule(kept);
        std::vector<Rule> chip(c.rules, Rule{Channel::Channel1, false, std::string(c.verbLength, 'v')});
        std::vector<uint8_t> settings;
        // Encoding has to write lists past the limits in full, since the refusal under test
        // belongs to loadConfig.
        DataCableComponent::encodeRules(settings, chip);
        cable->loadConfig(settings, false);
        EXPECT_EQ(cable->getInputRules(), c.applied ? chip : std::vector<Rule>{kept});
    }
}

TEST_F(DataCableComponentTest, StateRoundTripAndShortStates) {
    cable->addInputRule({Channel::Channel1, true, "TurnOn"});
    step({Channel::Channel1});
    std::vector<uint8_t> state;
    cable->serializeState(state);
    // The first byte packs the inputs in the high half and the outputs in the low half, both 2
    // here. Then come the mask of registered sides, a 32-bit little-endian rule count, and for
    // each rule its channel, its wanted state and its verb ended by a zero byte.
    std::vector<uint8_t> expected = {0x22, uint8_t(Side::West.mask()), 1, 0, 0, 0, 1, 1, 'T', 'u', 'r', 'n', 'O', 'n', 0};
    EXPECT_EQ(state, expected);

    auto back = std::make_shared<TestMachine>(*world, Machine::Position(0, 0, 0));
    auto& loaded = back->attach<DataCableComponent>();
    loaded.deserializeState(state.data(), state.size());
    // Channel1 is on again, as it was when saved. Had the last known inputs not been restored,
    // this update would see a rising edge and fire TurnOn.
    back->channels = DataLink::Channels::fromRepr(2);
    back->updateAll();
    EXPECT_TRUE(back->verbs.empty());

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint8_t inputs, outputs;
        size_t rules;
    };
    // 0x31 splits into inputs 3 and outputs 1. The damaged state claims five rules but has a
    // single byte left for them, so the rules already present stay. An empty state leaves both
    // channel sets at 0.
    const Case cases[] = {
        {"one byte", {0x31}, 3, 1, 1},
        {"damaged rules keep the rules", {0x00, 0, 5, 0, 0, 0, 1}, 0, 0, 1},
        {"no bytes", {}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        auto other = std::make_shared<TestMachine>(*world, Machine::Position(0, 0, 0));
        auto& component = other->attach<DataCableComponent>();
        component.addInputRule({Channel::Channel0, true, "Kept"});
        component.deserializeState(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(component.getLastKnownInputs().unpack(), c.inputs) << c.what;
        EXPECT_EQ(component.getOutputs().unpack(), c.outputs) << c.what;
        EXPECT_EQ(component.getInputRules().size(), c.rules) << c.what;
    }
}

} // namespace
