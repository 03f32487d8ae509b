// The data-cable rule operations of a machine panel, on the nuclear
// reactor's panel, in single player and over a real socket to a server:
// rules the client adds and edits reach the machine and its saved state,
// and hostile arguments (rule indices out of range, channels past the four,
// unknown or oversized verbs, broken payloads) change nothing and leave the
// connection up.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "controllers/ControllerChannel.h"
#include "controllers/RemoteDataComponent.h"
#include "entities/Player.h"
#include "machines/MNuclearReactor.h"
#include "machines/components/DataCableComponent.h"
#include "panels/NuclearReactorController.h"
#include "support/ControllerLink.h"
#include "support/SocketLink.h"

// A rule in a failure message: channel, state and verb.
inline void PrintTo(const DataCableComponent::InputRule& rule, std::ostream* out) {
    *out << "{channel " << int(rule.channel) << ", " << (rule.destState ? "on" : "off") << ", \"" << rule.verb << "\"}";
}

namespace remote_data_component_test {

using Bytes = std::vector<uint8_t>;
using Channel = DataLink::Channel;
using Rule = DataCableComponent::InputRule;

const std::vector<Rule> threeRules = {
    {Channel::Channel0, true, "TurnOn"},
    {Channel::Channel1, false, "TurnOff"},
    {Channel::Channel3, true, "TurnOn"},
};

Bytes word(uint32_t value) {
    Bytes out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return out;
}

Bytes text(const std::string& value) {
    Bytes out(value.begin(), value.end());
    out.push_back(0);
    return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The reactor's panel opened by the host's player, in single player or
// over a socket to a loopback server, with its client's copy.
class Scene {
public:
    explicit Scene(bool overServer) {
        if (overServer)
            socket = std::make_unique<testutil::SocketLink>();
        else
            single = std::make_unique<testutil::ControllerLink>(false);
        LocalWorld& world = socket ? static_cast<LocalWorld&>(socket->server.world) : single->hostWorld();
        reactor = std::make_shared<MNuclearReactor>(world, Machine::Position{0, 0, 0});
        host().connectController<InventoryController>("main:NuclearReactorController", reactor);
        if (socket) {
            EXPECT_TRUE(socket->pumpUntil([&] { return socket->shownPanel() != nullptr; }));
        }
        step();
    }
    ~Scene() {
        if (socket) {
            EXPECT_TRUE(socket->client->getFatalError().empty()) << socket->client->getFatalError();
        }
    }

    Player& host() { return socket ? *socket->host : *single->host; }
    NuclearReactorController& shown() {
        Player& player = socket ? socket->shown() : *single->host;
        return dynamic_cast<NuclearReactorController&>(*player.getControllerChannel(0)->getController());
    }
    DataCableComponent& component() { return reactor->getComponent<DataCableComponent>(); }
    const std::vector<Rule>& rules() { return component().getInputRules(); }
    void setRules(const std::vector<Rule>& wanted) {
        while (!rules().empty()) component().removeInputRule(0);
        for (const Rule& rule : wanted) component().addInputRule(rule);
        step();
    }

    // A step of the host's panels, its push applied by the client.
    void step() {
        if (socket) {
            EXPECT_TRUE(socket->step());
        } else {
            single->step();
        }
    }
    // Waits until the host has answered the call.
    template <typename Promise>
    bool answered(const Promise& promise) {
        return socket ? socket->pumpUntil([&] { return promise->isResolved(); }) : promise->isResolved();
    }
    // Sends the arguments' bytes as the client's call of the operation;
    // then the host has handled it and a later call, which shows that the
    // connection still carries calls. Whether the call itself was answered.
    bool callRaw(uint8_t index, const Bytes& arguments) {
        NuclearReactorController& panel = shown();
        if (single) {
            panel.dispatch(1, index, arguments.data(), arguments.size());
            return true;
        }
        // Between two calls the host answers; an answer to the raw call's id,
        // which the client's table does not hold, is dropped there.
        auto before = panel.setSwitch(false);
        panel.getChannel().remoteCall(index, uint64_t(1) << 40, arguments);
        auto after = panel.setSwitch(false);
        bool up = answered(before) && answered(after);
        EXPECT_TRUE(up) << "the connection stopped carrying calls";
        return up;
    }

    std::unique_ptr<testutil::ControllerLink> single;
    std::unique_ptr<testutil::SocketLink> socket;
    std::shared_ptr<MNuclearReactor> reactor;
};

class RemoteDataComponentTest : public ::testing::TestWithParam<bool> {};

TEST_P(RemoteDataComponentTest, TheReactorsPanelRegistersTheFiveOperationsAfterItsOwn) {
    Scene scene(GetParam());
    RemoteDataComponent& data = scene.shown().dataComponent;
    EXPECT_EQ(data.addRule.getIndex(), 13);
    EXPECT_EQ(data.removeRule.getIndex(), 14);
    EXPECT_EQ(data.setRuleChannel.getIndex(), 15);
    EXPECT_EQ(data.setRuleDestState.getIndex(), 16);
    EXPECT_EQ(data.setRuleVerb.getIndex(), 17);
    for (Controller::RunsOn side : {data.addRule.getSide(), data.removeRule.getSide(), data.setRuleChannel.getSide(),
                                    data.setRuleDestState.getSide(), data.setRuleVerb.getSide()})
        EXPECT_EQ(side, Controller::RunsOn::Host);
    EXPECT_EQ(scene.shown().getOperationCount(), 18u);
}

TEST_P(RemoteDataComponentTest, ARuleAddedByTheClientReachesTheMachineAndItsSavedState) {
    Scene scene(GetParam());
    RemoteDataComponent& data = scene.shown().dataComponent;
    ASSERT_TRUE(scene.answered(data.addRule(Rule{Channel::Channel2, false, "TurnOff"})));
    ASSERT_TRUE(scene.answered(data.addRule(Rule{Channel::Channel1, true, "TurnOn"})));
    const std::vector<Rule> added = {{Channel::Channel2, false, "TurnOff"}, {Channel::Channel1, true, "TurnOn"}};
    EXPECT_EQ(scene.rules(), added);
    scene.step();
    EXPECT_EQ(scene.shown().getInputRules(), added);
    // The client's rules, to which a data input table's rows are bound, stay where they are while their number does.
    const Rule* shownFirst = &scene.shown().getInputRules()[0];

    // Edited in place: the state, the channel and the verb of rule 0.
    ASSERT_TRUE(scene.answered(data.setRuleDestState(0, true)));
    ASSERT_TRUE(scene.answered(data.setRuleChannel(0, Channel::Channel3)));
    ASSERT_TRUE(scene.answered(data.setRuleVerb(0, "TurnOn")));
    const std::vector<Rule> edited = {{Channel::Channel3, true, "TurnOn"}, {Channel::Channel1, true, "TurnOn"}};
    EXPECT_EQ(scene.rules(), edited);
    scene.step();
    EXPECT_EQ(scene.shown().getInputRules(), edited);
    EXPECT_EQ(&scene.shown().getInputRules()[0], shownFirst);

    // Saved as the world saves a machine, and read into a new reactor.
    Bytes saved;
    scene.reactor->serializeMachineFile(saved);
    MNuclearReactor reloaded(scene.reactor->getWorld(), Machine::Position{0, 0, 0});
    reloaded.deserializeMachineFile(saved.data(), saved.size());
    EXPECT_EQ(reloaded.getComponent<DataCableComponent>().getInputRules(), edited);
}

TEST_P(RemoteDataComponentTest, RemovingARuleMovesTheLaterOnesUp) {
    Scene scene(GetParam());
    scene.setRules(threeRules);
    ASSERT_TRUE(scene.answered(scene.shown().dataComponent.removeRule(0)));
    EXPECT_EQ(scene.rules(), (std::vector<Rule>{threeRules[1], threeRules[2]}));
    scene.step();
    EXPECT_EQ(scene.shown().getInputRules(), scene.rules());
}

TEST_P(RemoteDataComponentTest, ADestinationStateByteOtherThanZeroReadsAsTrue) {
    Scene scene(GetParam());
    const uint8_t add = scene.shown().dataComponent.addRule.getIndex();
    ASSERT_TRUE(scene.callRaw(add, Bytes{1, 2} + text("TurnOff")));
    EXPECT_EQ(scene.rules(), (std::vector<Rule>{{Channel::Channel1, true, "TurnOff"}}));
}

// Each case is a call of one of the five operations (by its position) with
// the bytes a hostile client sends, against the three rules.
struct HostileCall {
    const char* name;
    uint8_t position;
    Bytes arguments;
};

std::vector<HostileCall> hostileCalls() {
    const std::string oversized(RemoteDataComponent::maxVerbLength + 1000, 'x');
    return {
        {"remove index -1", 1, word(0xFFFFFFFFu)},
        {"remove index past the end", 1, word(3)},
        {"remove with a byte too many", 1, word(0) + Bytes{0}},
        {"channel of index -1", 2, word(0xFFFFFFFFu) + Bytes{0}},
        {"channel of index past the end", 2, word(5) + Bytes{2}},
        {"channel 4", 2, word(0) + Bytes{4}},
        {"channel 255", 2, word(0) + Bytes{255}},
        {"channel 256", 2, word(0) + word(256)},
        {"state of index past the end", 3, word(3) + Bytes{0}},
        {"state of index -1", 3, word(0xFFFFFFFFu) + Bytes{0}},
        {"verb of index past the end", 4, word(5) + text("TurnOff")},
        {"unknown verb", 4, word(0) + text("Explode")},
        {"oversized verb", 4, word(0) + text(oversized)},
        {"verb without its end", 4, word(0) + Bytes{'T', 'u', 'r', 'n'}},
        {"rule on channel 4", 0, Bytes{4, 1} + text("TurnOn")},
        {"rule on channel 256", 0, word(256) + Bytes{1} + text("TurnOn")},
        {"rule with an unknown verb", 0, Bytes{0, 1} + text("Explode")},
        {"rule with an oversized verb", 0, Bytes{0, 1} + text(oversized)},
        {"rule without its verb", 0, Bytes{0, 1}},
        {"rule without arguments", 0, Bytes{}},
    };
}

TEST_P(RemoteDataComponentTest, HostileArgumentsLeaveTheMachineUnchanged) {
    Scene scene(GetParam());
    scene.setRules(threeRules);
    const uint8_t first = scene.shown().dataComponent.addRule.getIndex();
    for (const HostileCall& call : hostileCalls()) {
        scene.callRaw(static_cast<uint8_t>(first + call.position), call.arguments);
        EXPECT_EQ(scene.rules(), threeRules) << call.name;
    }
    // Typed calls with values out of range, as a client's own code could make them.
    RemoteDataComponent& data = scene.shown().dataComponent;
    EXPECT_TRUE(scene.answered(data.removeRule(3)));
    EXPECT_TRUE(scene.answered(data.setRuleDestState(7, false)));
    EXPECT_TRUE(scene.answered(data.setRuleVerb(0xFFFFFFFFu, "TurnOff")));
    EXPECT_TRUE(scene.answered(data.setRuleVerb(1, "")));
    EXPECT_TRUE(scene.answered(data.addRule(Rule{Channel::Channel2, true, "turnon"})));
    if (!GetParam()) {
        // In single player the body itself sees the value past the four channels.
        data.setRuleChannel(0, static_cast<Channel>(4));
        data.addRule(Rule{static_cast<Channel>(200), true, "TurnOn"});
    }
    EXPECT_EQ(scene.rules(), threeRules);
    scene.step();
    EXPECT_EQ(scene.shown().getInputRules(), threeRules);
    // The panel still works.
    EXPECT_TRUE(scene.answered(data.setRuleChannel(2, Channel::Channel0)));
    EXPECT_EQ(scene.rules()[2].channel, Channel::Channel0);
}

TEST_P(RemoteDataComponentTest, NoRuleIsAddedPastTheLimit) {
    Scene scene(GetParam());
    std::vector<Rule> full(RemoteDataComponent::maxRules - 1, Rule{Channel::Channel0, false, "TurnOff"});
    scene.setRules(full);
    RemoteDataComponent& data = scene.shown().dataComponent;
    ASSERT_TRUE(scene.answered(data.addRule(Rule{Channel::Channel1, true, "TurnOn"})));
    ASSERT_TRUE(scene.answered(data.addRule(Rule{Channel::Channel2, true, "TurnOn"})));
    ASSERT_EQ(scene.rules().size(), RemoteDataComponent::maxRules);
    EXPECT_EQ(scene.rules().back(), (Rule{Channel::Channel1, true, "TurnOn"}));
    // The full list still reaches the client in one push.
    scene.step();
    EXPECT_EQ(scene.shown().getInputRules().size(), RemoteDataComponent::maxRules);
}

// A machine of another kind, without data rules.
class PlainMachine : public Machine {
public:
    using Machine::Machine;
    void serializeState(std::vector<uint8_t>&) override {}
    void deserializeState(const uint8_t*, size_t) override {}
};

TEST_P(RemoteDataComponentTest, OnAnotherMachineTheOperationsAreAnsweredAndDoNothing) {
    Scene scene(GetParam());
    scene.setRules(threeRules);
    auto plain = std::make_shared<PlainMachine>(scene.reactor->getWorld(), Machine::Position{1, 0, 0});
    scene.host().connectController<InventoryController>("main:NuclearReactorController", plain);
    if (scene.socket) {
        ASSERT_TRUE(scene.socket->pumpUntil([&] {
            auto* panel = scene.socket->shownPanel();
            return panel && panel->getChannel().getStamp() == scene.host().getControllerChannel(0)->getStamp();
        }));
    }
    RemoteDataComponent& data = scene.shown().dataComponent;
    EXPECT_TRUE(scene.answered(data.addRule(Rule{Channel::Channel0, true, "TurnOn"})));
    EXPECT_TRUE(scene.answered(data.removeRule(0)));
    EXPECT_TRUE(scene.answered(data.setRuleChannel(0, Channel::Channel1)));
    EXPECT_TRUE(scene.answered(data.setRuleDestState(0, false)));
    EXPECT_TRUE(scene.answered(data.setRuleVerb(0, "TurnOff")));
    EXPECT_EQ(scene.rules(), threeRules);
}

INSTANTIATE_TEST_SUITE_P(RemoteDataComponentTest, RemoteDataComponentTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OverAServer" : "SinglePlayer"; });

} // namespace remote_data_component_test
