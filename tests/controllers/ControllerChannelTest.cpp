// Controller channels: numbering, attach and detach with their stamps and
// messages, closing from the client, busy panels, and what a server's copy
// of a connected player tells its client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controllers/Controller.h"
#include "controllers/ControllerChannel.h"
#include "controllers/ControllerRegistry.h"
#include "entities/Player.h"
#include "support/NetFixtures.h"
#include "support/PlayerFixtures.h"
#include "support/TestUtil.h"

namespace {

using testutil::EntityWorld;
using testutil::NetMessage;
using Type = Protocol::MessageType;
using Bytes = std::vector<uint8_t>;

// Global because it must outlive the probes: a controller's last entry is written from its
// destructor. Entries read like "made 2", with the channel's number last.
std::vector<std::string> journal;

// Notes its life in the journal, by channel.
class ProbeController : public Controller {
public:
    explicit ProbeController(ControllerChannel& channel) : Controller(channel) { note("made"); }
    // The note asks the channel for its number, so the channel must still exist when its
    // controller is destroyed.
    ~ProbeController() override { note("destroyed"); }
    bool isBusy() override { return busy; }
    void update() override { note("update"); }
    void onDetached(LocalWorld&) override { note("detached"); }

    bool busy = false;

private:
    void note(const std::string& what) { journal.push_back(what + " " + std::to_string(getChannel().getId())); }
};

struct Fixture {
    EntityWorld world;
    std::shared_ptr<Player> player;
    testutil::RecordingMessenger client;

    // With a connection the player is a server's copy of a connected player.
    explicit Fixture(bool connected) {
        // Called for its effect here; the items it returns are not needed yet.
        testutil::playerItems();
        controllerRegistry.registerAllControllers();
        controllerRegistry.registerController(
            "test:Probe", [](ControllerChannel& channel) { return std::make_unique<ProbeController>(channel); });
        // Set before the player is added, so the player joins a world that already has its peer.
        world.hasPeer = connected;
        player = world.addPlayer();
        if (connected) player->setMessenger(client.messenger);
        // Comes last, so a test starts with an empty journal whatever earlier tests wrote into it.
        journal.clear();
    }
    // Only for ids 0 to 7: a higher id has no channel, and the null pointer would be dereferenced.
    // Tests of such ids ask the player directly.
    ControllerChannel& channel(int id) { return *player->getControllerChannel(static_cast<uint8_t>(id)); }
    // Null when the channel is empty or holds another kind of controller.
    ProbeController* probe(int id) { return dynamic_cast<ProbeController*>(channel(id).getController()); }
};

// The message is the channel, the stamp with its low byte first, then the id closed by a zero
// byte. Channel 2 with stamp 0x1234 starts with the bytes 2, 0x34, 0x12.
Bytes attachPayload(uint8_t channel, uint16_t stamp, const std::string& id) {
    Bytes out{channel, uint8_t(stamp & 0xFF), uint8_t(stamp >> 8)};
    out.insert(out.end(), id.begin(), id.end());
    out.push_back(0);
    return out;
}

void expectMessages(const std::vector<NetMessage>& got, const std::vector<NetMessage>& want, const char* step) {
    // Keeps the loop from indexing past the shorter list. ASSERT leaves only this function, so the
    // calling test goes on with its next step.
    ASSERT_EQ(got.size(), want.size()) << step;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, want[i].type) << step << " #" << i;
        EXPECT_EQ(got[i].payload, want[i].payload) << step << " #" << i;
    }
}

TEST(ControllerChannelTest, EachPlayerHasEightNumberedChannels) {
    Fixture f(false);
    for (int id = 0; id < 8; ++id) {
        ASSERT_NE(f.player->getControllerChannel(uint8_t(id)), nullptr) << id;
        EXPECT_EQ(f.channel(id).getId(), id);
        EXPECT_EQ(&f.channel(id).getPlayer(), f.player.get());
        EXPECT_EQ(f.channel(id).getController(), nullptr);
    }
    // Ids past the last channel give null and are not wrapped around to a valid one.
    for (int id : {8, 9, 255}) EXPECT_EQ(f.player->getControllerChannel(uint8_t(id)), nullptr) << id;
}

TEST(ControllerChannelTest, AttachAndDetachTellTheClientOfAConnectedPlayer) {
    // Each step on channel 2 of a server's copy of a connected player: what
    // happens to the controllers and what the client is told.
    Fixture f(true);
    ControllerChannel& c = f.channel(2);
    // The steps share one channel and build on each other, so their order matters: each starts
    // from the controller and stamp the one before left behind.
    const struct {
        const char* name;
        std::function<void()> act;
        // The order of entries counts. When attaching over a controller, "made" precedes
        // "destroyed": the new one is built while the old one still exists.
        std::vector<std::string> journal;
        std::vector<NetMessage> messages;
        // Detaching keeps the stamp: it is still 0x1234 after both detach steps and changes with
        // the next attach.
        uint16_t stamp;
        bool attached;
    } steps[] = {
        {"attach", [&] { c.attach("test:Probe", 7); }, {"made 2"},
         {{Type::AttachController, attachPayload(2, 7, "test:Probe")}}, 7, true},
        // The old controller goes without onDetached.
        {"attach over it", [&] { c.attach("test:Probe", 0x1234); }, {"made 2", "destroyed 2"},
         {{Type::AttachController, attachPayload(2, 0x1234, "test:Probe")}}, 0x1234, true},
        {"detach", [&] { c.detach(); }, {"detached 2", "destroyed 2"}, {{Type::DetachController, {2}}}, 0x1234, false},
        // The client is told also when nothing was attached.
        {"detach again", [&] { c.detach(); }, {}, {{Type::DetachController, {2}}}, 0x1234, false},
        {"attach once more", [&] { c.attach("test:Probe", 9); }, {"made 2"},
         {{Type::AttachController, attachPayload(2, 9, "test:Probe")}}, 9, true},
        // A close for an earlier controller does nothing.
        {"closed with an old stamp", [&] { c.onClosedByClient(0x1234); }, {}, {}, 9, true},
        // The client closed it itself: no message back.
        {"closed by the client", [&] { c.onClosedByClient(9); }, {"detached 2", "destroyed 2"}, {}, 9, false},
    };
    for (const auto& step : steps) {
        journal.clear();
        step.act();
        EXPECT_EQ(journal, step.journal) << step.name;
        // take() also empties the recording, so each step is compared with its own messages alone.
        expectMessages(f.client.take(), step.messages, step.name);
        EXPECT_EQ(c.getStamp(), step.stamp) << step.name;
        EXPECT_EQ(c.getController() != nullptr, step.attached) << step.name;
    }
    // Nothing reached the other channels.
    for (int id : {0, 1, 3, 7}) EXPECT_EQ(f.channel(id).getController(), nullptr) << id;
}

TEST(ControllerChannelTest, WithoutAConnectionNothingIsSent) {
    Fixture f(false);
    f.channel(0).attach("test:Probe", 1);
    f.channel(0).detach();
    // The controller lives through the same stages as with a connection; only the messages are
    // absent.
    EXPECT_EQ(journal, (std::vector<std::string>{"made 0", "detached 0", "destroyed 0"}));
    EXPECT_TRUE(f.client.sent.empty());
    EXPECT_TRUE(f.world.sent.empty());
}

TEST(ControllerChannelTest, PanelsAndAllChannelsClose) {
    Fixture f(true);
    for (int id = 0; id < 8; ++id) f.channel(id).attach("test:Probe", uint16_t(id));
    f.player->getCursorStack() = ItemStack(testutil::playerItems().apple, 3);
    // Drops the eight attach messages, and the next line the eight "made" entries, so that only
    // the closing is compared below.
    f.client.take();
    journal.clear();

    // Closing the panel empties the cursor and leaves the gadgets.
    f.player->closeGui();
    EXPECT_TRUE(f.player->getCursorStack().isEmpty());
    // The panel sits on channel 0, and closing it touches no other channel: one detach message
    // goes out, for channel 0.
    EXPECT_EQ(f.channel(0).getController(), nullptr);
    EXPECT_NE(f.channel(1).getController(), nullptr);
    expectMessages(f.client.take(), {{Type::DetachController, {0}}}, "closeGui");

    journal.clear();
    f.player->detachAllControllers();
    std::vector<NetMessage> want;
    std::vector<std::string> wantJournal;
    for (uint8_t id = 0; id < 8; ++id) {
        want.push_back({Type::DetachController, {id}});
        // Channel 0 was emptied by closeGui, so it adds nothing to the journal, yet the client is
        // told about it again. That makes eight messages but only fourteen journal entries for
        // seven controllers.
        if (id == 0) continue;
        wantJournal.push_back("detached " + std::to_string(id));
        wantJournal.push_back("destroyed " + std::to_string(id));
    }
    expectMessages(f.client.take(), want, "detachAllControllers");
    EXPECT_EQ(journal, wantJournal);
}

TEST(ControllerChannelTest, TheGuiIsBusyOnlyWhileChannelZeroHoldsABusyController) {
    const struct {
        const char* name;
        int channel;  // -1: nothing attached
        bool busy;
        bool guiBusy;
    } cases[] = {
        {"nothing attached", -1, false, false},
        {"idle panel", 0, false, false},
        {"busy panel", 0, true, true},
        {"busy gadget", 3, true, false},
    };
    for (const auto& c : cases) {
        // A new player per case, so a controller left by one case cannot make the next one busy.
        Fixture f(false);
        if (c.channel >= 0) {
            f.channel(c.channel).attach("test:Probe", 1);
            // Can only be set after attaching, since the probe is created by the attach.
            f.probe(c.channel)->busy = c.busy;
        }
        EXPECT_EQ(f.player->isGuiBusy(), c.guiBusy) << c.name;
    }
}

TEST(ControllerChannelTest, ThePlayerStepUpdatesEveryAttachedController) {
    Fixture f(false);
    // Attached in the order 5, 1 on purpose: the updates have to follow the channel numbers, not
    // the order of attaching.
    f.channel(5).attach("test:Probe", 1);
    f.channel(1).attach("test:Probe", 2);
    journal.clear();
    f.player->update();
    EXPECT_EQ(journal, (std::vector<std::string>{"update 1", "update 5"}));
}

TEST(ControllerChannelTest, StampsCountUpAndWrap) {
    Fixture f(false);
    EXPECT_EQ(f.player->takeStamp(), 0);
    EXPECT_EQ(f.player->takeStamp(), 1);
    // Takes the stamps 2 to 65535. With the two above, all 65536 values of a 16-bit stamp are used
    // up, so the next one is 0 again.
    for (int i = 2; i < 65536; ++i) f.player->takeStamp();
    EXPECT_EQ(f.player->takeStamp(), 0);
}

TEST(ControllerChannelTest, RegistryBuildsByIdAndForgetsOnShutdown) {
    Fixture f(false);
    for (const char* id : {"main:PlayerInventoryController", "main:MapController", "test:Probe"}) {
        EXPECT_TRUE(controllerRegistry.isRegistered(id)) << id;
        // Creating does not attach: the controller is only returned, and is destroyed at the end
        // of this statement.
        EXPECT_NE(controllerRegistry.createController(f.channel(0), id), nullptr) << id;
    }
    // The registry answers an unknown id with null. It is the channel's attach that stops the
    // process for one.
    EXPECT_EQ(controllerRegistry.createController(f.channel(0), "main:Nothing"), nullptr);
    controllerRegistry.shutdown();
    EXPECT_FALSE(controllerRegistry.isRegistered("main:MapController"));
    // The registry is global, so the standard controllers are put back for later tests. The probe
    // is not among them, but every Fixture registers it anew.
    controllerRegistry.registerAllControllers();
}

// gtest runs suites whose name ends in DeathTest before the others.
TEST(ControllerChannelDeathTest, AnUnknownIdStopsTheProcess) {
    Fixture f(false);
    std::string log = testutil::crashLogOf([&] { f.channel(0).attach("main:Nothing", 1); });
    EXPECT_NE(log.find("[CRASH] Attempted to attach an invalid controller ID: main:Nothing"), std::string::npos) << log;
}

} // namespace
