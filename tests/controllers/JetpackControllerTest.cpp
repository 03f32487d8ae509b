// The worn jetpack's gadget: attached on its slot's channel when it is put
// on, pushing its fluid to the client only when the fluid changes, and
// keeping a peer's amount within the tank.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controllers/JetpackController.h"
#include "support/ControllerLink.h"

namespace jetpack_controller_test {

using testutil::ControllerLink;
using Type = Protocol::MessageType;
using Bytes = std::vector<uint8_t>;

JetpackController* jetpackOn(Player& player, int channel) {
    return dynamic_cast<JetpackController*>(player.getControllerChannel(uint8_t(channel))->getController());
}

// Equipping attaches "main:JetpackController" on channel slot + 1 with the
// stamp after the last one taken, bound to the slot; a server tells the
// client, which builds the same class on the same channel.
TEST(JetpackControllerTest, EquippingAttachesOnTheSlotsChannelWithTheNextStamp) {
    for (bool overServer : {false, true}) {
        SCOPED_TRACE(overServer ? "over a server" : "single player");
        ControllerLink link(overServer);
        const uint16_t next = uint16_t(link.host->takeStamp() + 1);
        link.takeHostSent();
        link.host->equipment().setStackInSlot(3, ItemStack(testutil::wornGadgets().jetpack, 1));
        link.pump();
        JetpackController* host = jetpackOn(*link.host, 4);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(link.host->getControllerChannel(4)->getStamp(), next);
        EXPECT_EQ(host->getBoundSlot(), std::optional<uint32_t>(3));
        EXPECT_EQ(host->showFluidOp.getIndex(), 2);
        EXPECT_EQ(host->getOperationCount(), 3u);
        for (int channel : {0, 1, 2, 3, 5, 6, 7})
            EXPECT_EQ(link.host->getControllerChannel(uint8_t(channel))->getController(), nullptr) << channel;
        if (!overServer) continue;
        Bytes attach{4, uint8_t(next & 0xFF), uint8_t(next >> 8)};
        for (char c : std::string("main:JetpackController")) attach.push_back(uint8_t(c));
        attach.push_back(0);
        size_t attaches = 0;
        for (const testutil::NetMessage& m : link.takeHostSent())
            if (m.type == Type::AttachController) {
                ++attaches;
                EXPECT_EQ(m.payload, attach);
            }
        EXPECT_EQ(attaches, 1u);
        ASSERT_NE(jetpackOn(link.shown(), 4), nullptr);
        EXPECT_EQ(link.shown().getControllerChannel(4)->getStamp(), next);
    }
}

// The host pushes the jetpack's fluid on its first update only when it
// holds fluid (an empty jetpack equals the starting fields), then once per
// change of the name or the amount, never for an unchanged jetpack; a
// stack of the same kind put in keeps the controller.
TEST(JetpackControllerTest, TheFluidIsPushedOncePerChange) {
    struct Step {
        const char* what;
        int amount;   // the petrol of the jetpack put in; -1 puts nothing in
        size_t calls; // show-fluid calls the host's update makes
        const char* shownName;
        int shownAmount;
    };
    const std::vector<Step> fromEmpty = {
        {"an empty jetpack", 0, 0, "", 0},
        {"unchanged", -1, 0, "", 0},
        {"petrol put in", 500, 1, "main:petrol", 500},
        {"unchanged again", -1, 0, "main:petrol", 500},
        {"one unit more", 501, 1, "main:petrol", 501},
        {"another jetpack holding the same", 501, 0, "main:petrol", 501},
        {"one unit less", 500, 1, "main:petrol", 500},
    };
    const std::vector<Step> fromFull = {
        {"a full jetpack", 10000, 1, "main:petrol", 10000},
        {"unchanged", -1, 0, "main:petrol", 10000},
    };
    for (bool overServer : {false, true})
        for (const auto* steps : {&fromEmpty, &fromFull}) {
            ControllerLink link(overServer);
            const Controller* attached = nullptr;
            for (const Step& step : *steps) {
                SCOPED_TRACE(testing::Message() << step.what << (overServer ? ", over a server" : ", single player"));
                if (step.amount >= 0)
                    link.host->equipment().setStackInSlot(0, testutil::wornGadgets().fuelledJetpack(step.amount));
                link.pump();
                link.takeHostSent();
                if (!attached) attached = link.host->getControllerChannel(1)->getController();
                ASSERT_NE(attached, nullptr);
                EXPECT_EQ(link.host->getControllerChannel(1)->getController(), attached) << "kept";
                link.step();
                if (overServer) {
                    EXPECT_EQ(link.takeHostCalls(2).size(), step.calls);
                }
                JetpackController* shown = jetpackOn(link.shown(), 1);
                ASSERT_NE(shown, nullptr);
                EXPECT_EQ(shown->fluidName, step.shownName);
                EXPECT_EQ(shown->fluidAmount, step.shownAmount);
            }
        }
}

// The client's gauge gets at most the tank's capacity, whatever a peer sends.
TEST(JetpackControllerTest, AShownAmountStaysWithinTheTank) {
    ControllerLink link(true);
    link.host->equipment().setStackInSlot(5, ItemStack(testutil::wornGadgets().jetpack, 1));
    link.pump();
    JetpackController* shown = jetpackOn(link.shown(), 6);
    ASSERT_NE(shown, nullptr);
    const struct {
        uint32_t sent;
        int shown;
    } cases[] = {{0, 0}, {9999, 9999}, {10000, 10000}, {10001, 10000}, {0x80000000u, 10000}, {0xFFFFFFFFu, 10000}};
    for (const auto& c : cases) {
        Bytes call;
        serializeInto(call, std::string("main:petrol"), c.sent);
        shown->dispatch(1000, 2, call.data(), call.size());
        EXPECT_EQ(shown->fluidName, "main:petrol") << c.sent;
        EXPECT_EQ(shown->fluidAmount, c.shown) << c.sent;
    }
}

} // namespace jetpack_controller_test
