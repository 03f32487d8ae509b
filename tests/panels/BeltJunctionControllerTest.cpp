// The belt junction's panel opened by a right click in single player and
// over a real socket to a server: every client value is checked before the
// junction sees it (a refused command moves nothing, not even the rule
// counter), the panel closes when its junction is broken or replaced or the
// player walks away, and a command arriving after that reaches nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controllers/ControllerChannel.h"
#include "entities/Player.h"
#include "machines/MBeltJunction.h"
#include "panels/BeltJunctionController.h"
#include "support/PanelWorld.h"
#include "support/SocketLink.h"

namespace belt_junction_controller_test {

using Channel = DataLink::Channel;
using Output = MBeltJunction::OutputBelt;
using Position = Machine::Position;

const Position at{2, 0, 1};

struct Opened {
    testutil::PanelWorld scene;
    std::shared_ptr<MBeltJunction> junction = scene.place<MBeltJunction>(at, "main:beltJunction");
    BeltJunctionController* panel = scene.rightClick<BeltJunctionController>(at);
};

TEST(BeltJunctionControllerTest, TheHostRefusesValuesNoRuleCanHold) {
    Opened o;
    ASSERT_NE(o.junction, nullptr);
    ASSERT_NE(o.panel, nullptr);
    BeltJunctionController& p = *o.panel;
    const struct {
        const char* name;
        std::function<void()> call;
    } refused[] = {
        {"delete past the rules", [&] { p.deleteRule(2); }},
        {"channel of a rule past the rules", [&] { p.setRuleControlChannel(2, Channel::Channel1); }},
        {"a fifth channel", [&] { p.setRuleControlChannel(0, static_cast<Channel>(4)); }},
        {"a fourth output", [&] { p.setRuleOutputBelt(0, static_cast<Output>(3)); }},
        {"output of a rule past the rules", [&] { p.setRuleOutputBelt(7, Output::Negative); }},
        {"interval 0, which the routing divides by", [&] { p.setRuleInterval(0, 0); }},
        {"interval 9", [&] { p.setRuleInterval(1, 9); }},
        {"interval of a rule past the rules", [&] { p.setRuleInterval(2, 3); }},
        {"stack of a rule past the rules", [&] { p.setRuleRefStack(0xFFFFFFFF, ItemStack("main:stick", 1)); }},
        {"swap with a rule past the rules", [&] { p.swapRules(1, 2); }},
    };
    p.addRule(0);
    p.addRule(0);
    ASSERT_EQ(o.junction->getRules().size(), 2u);
    for (const auto& c : refused) {
        std::vector<MBeltJunction::Rule> before = o.junction->getRules();
        uint32_t counter = o.junction->getRuleUpdateCounter();
        c.call();
        EXPECT_EQ(o.junction->getRules(), before) << c.name;
        EXPECT_EQ(o.junction->getRuleUpdateCounter(), counter) << c.name;
    }

    // The accepted edges of the same commands.
    p.setRuleControlChannel(0, Channel::Channel3);
    p.setRuleOutputBelt(0, Output::Negative);
    p.setRuleInterval(0, 8);
    p.setRuleInterval(1, 1);
    p.setRuleRefStack(1, ItemStack("main:stick", 1));
    p.swapRules(1, 0);
    std::vector<MBeltJunction::Rule> rules = o.junction->getRules();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[1].controlChannel, Channel::Channel3);
    EXPECT_EQ(rules[1].outputBelt, Output::Negative);
    EXPECT_EQ(rules[1].interval, 8u);
    EXPECT_EQ(rules[0].refStack, ItemStack("main:stick", 1));
    p.deleteRule(1);
    EXPECT_EQ(o.junction->getRules().size(), 1u);

    // At the most rules an add changes nothing, the counter included.
    while (o.junction->getRules().size() < MBeltJunction::maxRules) p.addRule(0);
    uint32_t full = o.junction->getRuleUpdateCounter();
    p.addRule(0);
    EXPECT_EQ(o.junction->getRules().size(), MBeltJunction::maxRules);
    EXPECT_EQ(o.junction->getRuleUpdateCounter(), full);
}

TEST(BeltJunctionControllerTest, ThePanelClosesWhenItsJunctionGoesOrThePlayerWalksAway) {
    const struct {
        const char* name;
        std::function<void(testutil::PanelWorld&)> change;
        bool machineGone;
    } cases[] = {
        {"broken", [](testutil::PanelWorld& s) { s.world->put(at, "main:air"); }, true},
        {"replaced", [](testutil::PanelWorld& s) { s.world->put(at, "main:beltJunction", 1); }, true},
        {"walked 2.1 blocks away",
         [](testutil::PanelWorld& s) { s.player->setPosition(s.player->getPosition() + fixed3(fixed(2.1f), fixed(0), fixed(0))); },
         false},
    };
    for (const auto& c : cases) {
        Opened o;
        ASSERT_NE(o.panel, nullptr) << c.name;
        o.scene.step();
        ASSERT_NE(o.scene.panel<BeltJunctionController>(), nullptr) << c.name;
        c.change(o.scene);
        EXPECT_EQ(o.junction->isDetached(), c.machineGone) << c.name;
        // Before the panel's next update, a command still arrives.
        o.panel->addRule(0);
        EXPECT_EQ(o.junction->getRules().size(), c.machineGone ? 0u : 1u) << c.name;
        o.scene.step();
        EXPECT_EQ(o.scene.panel<BeltJunctionController>(), nullptr) << c.name;
    }
    // Within reach it stays open.
    Opened o;
    o.scene.player->setPosition(o.scene.player->getPosition() + fixed3(fixed(1.9f), fixed(0), fixed(0)));
    o.scene.step();
    EXPECT_NE(o.scene.panel<BeltJunctionController>(), nullptr);
}

TEST(BeltJunctionControllerTest, TheSameEditOverARealServerLink) {
    testutil::SocketLink link;
    auto junction = std::make_shared<MBeltJunction>(link.server.world, Position{0, 0, 0});
    link.host->connectController<InventoryController>("main:BeltJunctionController", junction);
    ASSERT_TRUE(link.pumpUntil([&] { return link.shownPanel() != nullptr; }));
    auto& client = dynamic_cast<BeltJunctionController&>(*link.shownPanel());
    ASSERT_TRUE(link.step());
    EXPECT_EQ(client.getRuleCounter(), 0u) << "the first update pushes the empty state";

    // The add button, then the interval spin box of the new rule's row.
    auto added = client.addRule(0);
    ASSERT_TRUE(link.pumpUntil([&] { return added->isResolved(); }));
    ASSERT_EQ(junction->getRules().size(), 1u);
    ASSERT_TRUE(link.step());
    ASSERT_EQ(client.rules.size(), 1u);
    client.rules[0].interval = 3;
    auto set = client.setRuleInterval(0, client.rules[0].interval);
    ASSERT_TRUE(link.pumpUntil([&] { return set->isResolved(); }));
    EXPECT_EQ(junction->getRules()[0].interval, 3u);
    ASSERT_TRUE(link.step());
    EXPECT_EQ(client.getRuleCounter(), junction->getRuleUpdateCounter());
    EXPECT_EQ(client.rules, junction->getRules());

    // An interval of 0 from a client goes no further than the host.
    auto zero = client.setRuleInterval(0, 0);
    ASSERT_TRUE(link.pumpUntil([&] { return zero->isResolved(); }));
    EXPECT_EQ(junction->getRules()[0].interval, 3u);
    EXPECT_TRUE(link.client->getFatalError().empty()) << link.client->getFatalError();
}

} // namespace belt_junction_controller_test
