// Typed operations and their promises: running at once without a peer,
// remote calls with their call ids and returns, what a received call must
// be to run, the side rule, the limits on operations and on calls left
// unanswered, the built-in configuration operations and the close rule.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controllers/Controller.h"
#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "entities/Player.h"
#include "machines/Machine.h"
#include "support/LogCapture.h"
#include "support/NetFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/TestUtil.h"

namespace controller_test {

using testutil::EntityWorld;
using testutil::NetMessage;
using Type = Protocol::MessageType;
using Bytes = std::vector<uint8_t>;
using RunsOn = Controller::RunsOn;

// Operations of every result kind, each noting the arguments it ran with.
class OpsController : public Controller {
public:
    explicit OpsController(ControllerChannel& channel) : Controller(channel) {}

    std::vector<std::string> ran;
    // Operations enter the controller's table as they are constructed, which is the order of
    // declaration. After the two built-in ones this is index 2, and the next three are 3, 4 and 5.
    // Calls name an operation by that index, so reordering these members breaks the numbers used
    // below.
    Operation<void(std::string, uint32_t)> hostVoid{this, RunsOn::Host, [this](std::string s, uint32_t n) {
                                                        ran.push_back("void " + s + " " + std::to_string(n));
                                                    }};
    // True for odd numbers, so a caller can tell a real result from the default false.
    Operation<bool(uint32_t)> hostBool{this, RunsOn::Host, [this](uint32_t n) {
                                           ran.push_back("bool " + std::to_string(n));
                                           return n % 2 == 1;
                                       }};
    Operation<ItemStack(std::optional<std::string>)> hostStack{this, RunsOn::Host, [this](std::optional<std::string> s) {
                                                                   ran.push_back(s ? "stack " + *s : "stack none");
                                                                   return ItemStack(testutil::playerItems().apple, 3);
                                                               }};
    Operation<void()> clientVoid{this, RunsOn::Client, [this] { ran.push_back("client"); }};

    // Opens the base class's machine to the test of the close rule, which depends on it.
    void setMachine(std::shared_ptr<Machine> m) { machine = std::move(m); }
};

// The least that makes a Machine concrete. The tests need its position and its removal, so no
// state is written or read.
class BareMachine : public Machine {
public:
    using Machine::Machine;
    void serializeState(std::vector<uint8_t>&) override {}
    void deserializeState(const uint8_t*, size_t) override {}
};

// A host (a local world whose player has a connection) or a client (a
// remote world) holding an OpsController on channel 1.
struct Scene {
    EntityWorld local;
    // Declared before the remote world, whose send function writes into it. Members are destroyed
    // in reverse order, so the recorder outlives that world.
    testutil::RecordingMessenger peer;
    std::unique_ptr<testutil::RemoteBlockWorld> remote;
    std::shared_ptr<Player> player;

    // host: a local world; peer: whether the player has a connection.
    Scene(bool host, bool withPeer) {
        testutil::playerItems();
        controllerRegistry.registerController(
            "test:Ops", [](ControllerChannel& channel) { return std::make_unique<OpsController>(channel); });
        // withPeer matters for a host only. A client's messages go to the recorder through the
        // send function given to its remote world.
        if (host) {
            player = local.addPlayer();
            if (withPeer) player->setMessenger(peer.messenger);
        } else {
            // A remote world is built from the bytes of its own player. They come from a throwaway
            // player in a scratch world, and both are gone once the state is copied into bytes.
            testutil::EntityWorld scratch;
            Player record(scratch, "main:player", 1, "alice");
            Bytes bytes;
            record.serializeState(bytes);
            remote = std::make_unique<testutil::RemoteBlockWorld>(
                RemoteWorld::ConnectionData{1, "alice", bytes},
                [this](Type type, Bytes payload) { peer.sent.push_back({type, payload}); });
            player = remote->getOurPlayer();
        }
        // The two bytes of the stamp differ, so a swapped byte order would be noticed. Channel 1
        // is the number the byte helpers below write as well.
        channel().attach("test:Ops", 0x0102);
        // Removes the attach message, so tests see only what their own calls send.
        peer.take();
    }
    // Runs before any member is destroyed, so the player lets go of the recorder's messenger
    // first. This also covers a messenger that a test set later.
    ~Scene() { player->setMessenger(nullptr); }
    ControllerChannel& channel() { return *player->getControllerChannel(1); }
    // The reference lasts only as long as this controller stays attached. After another attach,
    // call this again.
    OpsController& ops() { return *dynamic_cast<OpsController*>(channel().getController()); }
};

// Channel, operation index, two bytes of stamp and eight of call id make 12 bytes; the arguments
// follow without a length, up to the end of the message.
Bytes callBytes(uint8_t index, uint16_t stamp, uint64_t callId, const Bytes& args) {
    Bytes out{1, index};
    serializeInto(out, stamp, callId);
    out.insert(out.end(), args.begin(), args.end());
    return out;
}

// Like a call but without the operation index, so 11 bytes come before the result. The call id
// alone tells which call is answered.
Bytes returnBytes(uint16_t stamp, uint64_t callId, const Bytes& result) {
    Bytes out{1};
    serializeInto(out, stamp, callId);
    out.insert(out.end(), result.begin(), result.end());
    return out;
}

TEST(ControllerTest, WithoutAPeerEveryOperationRunsAtOnce) {
    Scene s(true, false);
    OpsController& c = s.ops();
    EXPECT_EQ(c.getOperationCount(), 6u) << "two built in, four of its own";
    EXPECT_EQ(c.hostVoid.getIndex(), 2);
    EXPECT_EQ(c.clientVoid.getIndex(), 5);
    auto v = c.hostVoid("a", 7);
    // The body has already run when the call returns, so the promise is born resolved and nothing
    // is left pending.
    EXPECT_TRUE(v->isResolved());
    auto b = c.hostBool(3);
    ASSERT_TRUE(b->isResolved());
    EXPECT_TRUE(b->get());
    // Whatever the side.
    c.clientVoid();
    // A continuation given afterwards runs inside then.
    bool ran = false;
    // 4 is even, so the result is false and the continuation sets ran to true.
    c.hostBool(4)->then([&](const bool& value) { ran = !value; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(c.ran, (std::vector<std::string>{"void a 7", "bool 3", "client", "bool 4"}));
    EXPECT_EQ(c.getPendingCount(), 0u);
    EXPECT_TRUE(s.peer.sent.empty());
    // A promise keeps only the last continuation given before it resolves.
    auto promise = Controller::Promise<int>::create();
    std::vector<int> got;
    promise->then([&](const int& value) { got.push_back(-value); });
    promise->then([&](const int& value) { got.push_back(value); });
    promise->resolve(6);
    EXPECT_EQ(got, std::vector<int>{6});
    // No call id was used: the first remote call still gets 1.
    s.player->setMessenger(s.peer.messenger);
    // The same operation now goes out as a message instead of running here. Having a peer decides
    // this, not the side the operation is meant for.
    c.hostVoid("b", 1);
    auto sent = s.peer.take();
    ASSERT_EQ(sent.size(), 1u);
    // Index 2 is hostVoid, and call id 1 shows that the local runs above took no id.
    EXPECT_EQ(sent[0].payload, callBytes(2, 0x0102, 1, serialize(std::string("b"), uint32_t(1))));
}

TEST(ControllerTest, RemoteCallsTakeCallIdsInOrderAndResolveFromTheirReturns) {
    Scene s(false, true);
    OpsController& c = s.ops();
    auto v = c.hostVoid("x", 5);
    auto b1 = c.hostBool(1);
    auto b2 = c.hostBool(2);
    auto st = c.hostStack(std::string("q"));
    auto st2 = c.hostStack(std::nullopt);
    std::vector<NetMessage> sent = s.peer.take();
    ASSERT_EQ(sent.size(), 5u);
    for (uint64_t id = 1; id <= 5; ++id) {
        EXPECT_EQ(sent[id - 1].type, Type::RemoteCall);
        uint64_t got;
        // The id starts at byte 4, after channel, index and stamp. memcpy is used because that
        // place need not be aligned for a 64-bit value.
        std::memcpy(&got, sent[id - 1].payload.data() + 4, 8);
        EXPECT_EQ(got, id);
    }
    // hostBool has a single 32-bit argument: 4 bytes after the 12 of the header.
    EXPECT_EQ(sent[2].payload.size(), 12u + 4u);
    EXPECT_TRUE(c.ran.empty()) << "the bodies run on the host";
    EXPECT_EQ(c.getPendingCount(), 5u);

    int thens = 0;
    // Replaced by the next line. The step of 100 would show in the sum if this one ever ran.
    b1->then([&](const bool&) { thens += 100; });
    b1->then([&](const bool&) { ++thens; });
    const struct {
        const char* name;
        uint16_t stamp;
        uint64_t callId;
        Bytes result;
        // Five calls are waiting at first. A stale stamp or an unknown id leaves the count alone,
        // but a result of the wrong size still uses up its call: two bytes for a bool take it from
        // 4 to 3, and that promise stays unresolved for good.
        size_t pendingAfter;
    } returns[] = {
        {"void, no bytes", 0x0102, 1, {}, 4},
        {"a stale stamp", 0x0101, 2, {1}, 4},
        {"bool with two bytes", 0x0102, 2, {1, 0}, 3},
        {"bool, no bytes", 0x0102, 3, {}, 2},
        {"a call id never sent", 0x0102, 77, {1}, 2},
        {"stack, no bytes", 0x0102, 4, {}, 1},
        {"stack", 0x0102, 5, serialize(ItemStack(testutil::playerItems().apple, 3)), 0},
        {"the same id again", 0x0102, 5, {}, 0},
    };
    for (const auto& r : returns) {
        // The bytes are built twice, once for the pointer and once for the size. Both temporaries
        // live until the call has returned.
        s.remote->onMessage(Type::RemoteReturn, returnBytes(r.stamp, r.callId, r.result).data(),
                            uint32_t(returnBytes(r.stamp, r.callId, r.result).size()));
        EXPECT_EQ(c.getPendingCount(), r.pendingAfter) << r.name;
    }
    EXPECT_TRUE(v->isResolved());
    EXPECT_FALSE(b1->isResolved()) << "two bytes do not make a bool";
    EXPECT_EQ(thens, 0);
    ASSERT_TRUE(b2->isResolved());
    // An answer without bytes resolves to the type's default value: false here, an empty stack for
    // the first item call.
    EXPECT_FALSE(b2->get());
    ASSERT_TRUE(st->isResolved());
    EXPECT_TRUE(st->get().isEmpty());
    ASSERT_TRUE(st2->isResolved());
    EXPECT_EQ(st2->get(), ItemStack(testutil::playerItems().apple, 3));
    // Returns that are stale, malformed or unknown are ignored and do not end the connection.
    EXPECT_TRUE(s.remote->getFatalError().empty());
}

TEST(ControllerTest, AReceivedCallRunsOnlyWhenItsBytesAreUsedExactly) {
    const struct {
        const char* name;
        uint8_t index;
        uint16_t stamp;
        // Arguments must use up the bytes exactly: after "h" and its zero, the number needs four
        // bytes, so three or five are refused. No bytes at all is the exception and gives "" and
        // 0. An optional starts with 0xFF when present and 0x00 when absent; another marker is
        // refused.
        Bytes args;
        const char* ran; // nullptr: not run and not answered
        // A void call is answered too, with an empty result, so that the caller's promise can
        // resolve.
        Bytes answer;
    } calls[] = {
        {"void", 2, 0x0102, serialize(std::string("hi"), uint32_t(9)), "void hi 9", {}},
        {"no bytes: value-initialised", 2, 0x0102, {}, "void  0", {}},
        {"one byte too few", 2, 0x0102, {'h', 0, 9, 0, 0}, nullptr, {}},
        {"one byte too many", 2, 0x0102, {'h', 0, 9, 0, 0, 0, 0}, nullptr, {}},
        {"a string without its end", 2, 0x0102, {'h', 'i'}, nullptr, {}},
        {"bool", 3, 0x0102, serialize(uint32_t(5)), "bool 5", {1}},
        {"optional present", 4, 0x0102, {0xFF, 'z', 0}, "stack z", serialize(ItemStack(testutil::playerItems().apple, 3))},
        {"optional absent", 4, 0x0102, {0x00}, "stack none", serialize(ItemStack(testutil::playerItems().apple, 3))},
        {"optional with a bad marker", 4, 0x0102, {0x01, 'z', 0}, nullptr, {}},
        {"optional marker last", 4, 0x0102, {0xFF}, nullptr, {}},
        {"an index past the table", 6, 0x0102, {}, nullptr, {}},
        {"index 255", 255, 0x0102, {}, nullptr, {}},
        {"the stamp before", 2, 0x0101, {}, nullptr, {}},
        {"the client's own operation", 5, 0x0102, {}, nullptr, {}},
    };
    for (const auto& call : calls) {
        // A new scene per row, so the operations run and the messages sent belong to this call
        // alone.
        Scene s(true, true);
        testutil::LogCapture log;
        // 42 is the caller's id; the host does not interpret it but repeats it in the return.
        s.channel().dispatch(call.index, call.stamp, 42, call.args);
        std::vector<NetMessage> sent = s.peer.take();
        // A refused call gets no answer of any kind, so on the other side it simply stays pending.
        if (!call.ran) {
            EXPECT_TRUE(s.ops().ran.empty()) << call.name;
            EXPECT_TRUE(sent.empty()) << call.name;
        } else {
            EXPECT_EQ(s.ops().ran, std::vector<std::string>{call.ran}) << call.name;
            ASSERT_EQ(sent.size(), 1u) << call.name;
            EXPECT_EQ(sent[0].type, Type::RemoteReturn) << call.name;
            EXPECT_EQ(sent[0].payload, returnBytes(0x0102, 42, call.answer)) << call.name;
        }
        // Only a call for the wrong side is logged with this message. The other refused rows must
        // not produce it.
        bool policy = std::string(call.name) == "the client's own operation";
        EXPECT_EQ(log.with("RunsOn policy violation!").size(), policy ? 1u : 0u) << call.name;
    }
}

TEST(ControllerTest, ACallFromAClientForAnEmptyOrReplacedChannelIsDropped) {
    Scene s(true, true);
    s.channel().detach();
    s.peer.take();
    // The channel exists but holds no controller, so there is nothing to run the call.
    s.channel().dispatch(2, 0x0102, 1, {});
    EXPECT_TRUE(s.peer.sent.empty());
    s.channel().attach("test:Ops", 0x0103);
    s.peer.take();
    // The new controller has the same operation 2, so the stamp alone shows that the call was
    // meant for its predecessor.
    s.channel().dispatch(2, 0x0102, 1, {});
    EXPECT_TRUE(s.ops().ran.empty());
    EXPECT_TRUE(s.peer.sent.empty());
}

TEST(ControllerTest, AHostPushIsAnsweredByTheClientWithAnEmptyReturn) {
    Scene s(false, true);
    Bytes call = callBytes(5, 0x0102, 9, {});
    EXPECT_EQ(call.size(), 12u);
    // Takes the client's normal way in for messages, so the channel byte is read there before the
    // call reaches the controller.
    s.remote->onMessage(Type::RemoteCall, call.data(), uint32_t(call.size()));
    EXPECT_EQ(s.ops().ran, std::vector<std::string>{"client"});
    std::vector<NetMessage> sent = s.peer.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload, returnBytes(0x0102, 9, {}));
    EXPECT_EQ(sent[0].payload.size(), 11u);
    // A host operation sent to the client does not run there.
    Bytes hostCall = callBytes(2, 0x0102, 10, {});
    s.remote->onMessage(Type::RemoteCall, hostCall.data(), uint32_t(hostCall.size()));
    // Still the one entry from before: the host's operation was neither run nor answered.
    EXPECT_EQ(s.ops().ran.size(), 1u);
    EXPECT_TRUE(s.peer.sent.empty());
    // A channel of 8 or more ends the connection.
    Bytes bad = call;
    // Byte 0 is the channel, and 8 is the first number past the last one. Unlike a call for the
    // wrong side, which is only dropped, this is fatal to the connection.
    bad[0] = 8;
    s.remote->onMessage(Type::RemoteCall, bad.data(), uint32_t(bad.size()));
    EXPECT_EQ(s.remote->getFatalError(), "RemoteCall: Invalid controller channel ID: 8");
}

TEST(ControllerTest, CallsAPeerNeverAnswersAreForgottenBeyondALimit) {
    Scene s(true, true);
    OpsController& c = s.ops();
    auto first = c.hostBool(1);
    // Together with the call above this makes maxPendingResults + 500 calls, so the oldest 500
    // have to be given up to stay within the limit.
    for (uint64_t i = 1; i < Controller::maxPendingResults + 500; ++i) c.hostVoid("", 0);
    EXPECT_EQ(c.getPendingCount(), Controller::maxPendingResults);
    // The first call's return comes too late to resolve anything.
    c.resolve(1, nullptr, 0);
    // An empty return would have resolved a waiting bool to false, so an unresolved promise shows
    // that the call was already forgotten.
    EXPECT_FALSE(first->isResolved());
    // The newest is still waiting.
    c.resolve(Controller::maxPendingResults + 499, nullptr, 0);
    // One waiting call was found and removed, hence one less.
    EXPECT_EQ(c.getPendingCount(), Controller::maxPendingResults - 1);
}

class ManyOps : public Controller {
public:
    ManyOps(ControllerChannel& channel, int count) : Controller(channel) {
        // Held by pointer, so each operation keeps its address while the vector grows.
        for (int i = 0; i < count; ++i) ops.push_back(std::make_unique<Operation<void()>>(this, RunsOn::Host, [] {}));
    }
    std::vector<std::unique_ptr<Operation<void()>>> ops;
};

TEST(ControllerTest, AControllerHoldsAtMost256Operations) {
    Scene s(true, false);
    // 254 operations and the two built-in ones fill the table. The last index is 255, the highest
    // that the single index byte of a call can name.
    ManyOps full(s.channel(), 254);
    EXPECT_EQ(full.getOperationCount(), 256u);
    EXPECT_EQ(full.ops.back()->getIndex(), 255);
    // One more makes 257, which stops the process while the controller is still being constructed.
    std::string log = testutil::crashLogOf([&] { ManyOps over(s.channel(), 255); });
    EXPECT_NE(log.find("[CRASH] Too many commands registered against controller!"), std::string::npos) << log;
}

// The same rule holds for each call the host receives before that update
// (a teleport and a call in the same step): a call out of reach is not run.
TEST(ControllerTest, TheCloseRuleAsksToCloseBeyondTwoBlocksOrWhenTheMachineGoes) {
    const struct {
        const char* name;
        bool machine;
        // Offsets from the machine, measured as a straight line: 1.4 and 1.4 give a squared
        // distance of 3.92, within 4, while three times 1.2 gives 4.32 and is too far. Exactly 2
        // still counts as near.
        double dx, dy, dz;
        bool removed;
        bool close;
    } cases[] = {
        {"no machine, far away", false, 50, 0, 0, false, false},
        {"exactly two blocks", true, 2, 0, 0, false, false},
        {"just beyond", true, 0, 0, 2.0001, false, true},
        {"diagonal within", true, 1.4, 1.4, 0, false, false},
        {"diagonal beyond", true, 1.2, 1.2, 1.2, false, true},
        {"machine removed, not moved", true, 0, 0, 0, true, true},
    };
    for (const auto& c : cases) {
        Scene s(true, true);
        s.player->setPosition(testutil::at(10, 10, 10));
        // Replaces the scene's first controller, so the reference is fetched afterwards and the
        // call below must carry stamp 5.
        s.channel().attach("test:Ops", 5);
        OpsController& ops = s.ops();
        auto m = std::make_shared<BareMachine>(s.local, Machine::Position{10, 10, 10});
        if (c.machine) ops.setMachine(m);
        // The machine object lives on through the pointers held here. Being told of its removal is
        // what counts, not its destruction.
        if (c.removed) m->onRemoving();
        s.player->setPosition(testutil::at(10 + c.dx, 10 + c.dy, 10 + c.dz));
        s.peer.take();
        // Sent before the update, while the controller is still attached. A call out of reach is
        // refused already here, but closing the channel is left to the update.
        s.channel().dispatch(2, 5, 42, serialize(std::string("hi"), uint32_t(9)));
        // Has to be read before the update, which destroys the controller behind ops when the rule
        // closes it.
        EXPECT_EQ(ops.ran.size(), c.close ? 0u : 1u) << c.name;
        EXPECT_EQ(s.peer.take().size(), c.close ? 0u : 1u) << c.name << ": the call's return";
        s.channel().update();
        // Closing is the host's decision here, so the client is told with one detach message for
        // channel 1.
        EXPECT_EQ(s.channel().getController() == nullptr, c.close) << c.name;
        std::vector<NetMessage> sent = s.peer.take();
        if (c.close) {
            ASSERT_EQ(sent.size(), 1u) << c.name;
            EXPECT_EQ(sent[0].type, Type::DetachController);
            EXPECT_EQ(sent[0].payload, (Bytes{1}));
        } else {
            EXPECT_TRUE(sent.empty()) << c.name;
        }
    }
}

TEST(ControllerTest, ConfigurationOperationsWithoutAMachineOrChipChangeNothing) {
    Scene s(true, false);
    OpsController& c = s.ops();
    // Two apples stand for an item that is no configuration chip, and the controller has no
    // machine either.
    s.player->getCursorStack() = ItemStack(testutil::playerItems().apple, 2);
    // The built-in operations are held by pointer, so they are dereferenced before the call.
    // Saving returns the cursor's stack, here unchanged.
    auto saved = (*c.saveConfigOp)(RGBABytes{1, 2, 3, 4});
    ASSERT_TRUE(saved->isResolved());
    EXPECT_EQ(saved->get(), ItemStack(testutil::playerItems().apple, 2));
    auto loaded = (*c.loadConfigOp)();
    ASSERT_TRUE(loaded->isResolved());
    EXPECT_FALSE(loaded->get());
    // The base class registers its operations before those of a derived class, which is why
    // OpsController's own start at 2.
    EXPECT_EQ(c.saveConfigOp->getIndex(), 0);
    EXPECT_EQ(c.loadConfigOp->getIndex(), 1);
}

} // namespace controller_test
