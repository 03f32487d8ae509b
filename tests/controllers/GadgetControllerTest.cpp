// The game's gadgets follow the item kind in their equipment slot on both
// ends: another gadget replaces the controller on the same channel, taking
// the slot away detaches it, and walking never closes one.
#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

#include "controllers/JetpackController.h"
#include "controllers/MinimapController.h"
#include "support/ControllerLink.h"
#include "support/EntityFixtures.h"

namespace gadget_controller_test {

using testutil::ControllerLink;
using Type = Protocol::MessageType;
using Bytes = std::vector<uint8_t>;

// The dynamic type of whatever controller sits on the player's channel, or null when the channel
// is empty. typeid reads the real class through the base pointer, so a controller derived from the
// expected one would not count as a match.
const std::type_info* kindOn(Player& player, int channel) {
    Controller* attached = player.getControllerChannel(uint8_t(channel))->getController();
    return attached ? &typeid(*attached) : nullptr;
}

TEST(GadgetControllerTest, TheSlotsItemKindChoosesTheControllerOnItsChannel) {
    // One change of the item in equipment slot 2, applied to what the step before it left. A
    // replacement sets attach but not detach: the new controller takes the channel over without a
    // detach message of its own.
    struct Step {
        const char* what;
        Item* item;
        const std::type_info* kind; // on channel 3, null for none
        bool attach;                // a new controller, with a new stamp
        bool detach;                // the channel emptied
    };
    testutil::WornGadgets& gadgets = testutil::wornGadgets();
    const std::vector<Step> steps = {
        {"a jetpack", gadgets.jetpack, &typeid(JetpackController), true, false},
        {"a navigation item in its place", gadgets.paperMap, &typeid(MinimapController), true, false},
        {"a jetpack again", gadgets.jetpack, &typeid(JetpackController), true, false},
        {"taken off", nullptr, nullptr, false, true},
        {"a navigation item", gadgets.paperMap, &typeid(MinimapController), true, false},
        {"shoes, no gadget", testutil::playerItems().shoes, nullptr, false, true},
    };
    for (bool overServer : {false, true}) {
        ControllerLink link(overServer);
        // Each attach takes the player's next stamp.
        uint16_t stamp = link.host->takeStamp();
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << step.what << (overServer ? ", over a server" : ", single player"));
            link.host->equipment().setStackInSlot(2, step.item ? ItemStack(step.item, 1) : ItemStack());
            link.pump();
            EXPECT_EQ(kindOn(*link.host, 3), step.kind);
            EXPECT_EQ(kindOn(link.shown(), 3), step.kind);
            // Only attaching moves the stamp. Over the six steps it runs +1, +2, +3, +3, +4, +4
            // from the starting value, so an emptied channel keeps the stamp of the controller it
            // last had.
            if (step.attach) ++stamp;
            EXPECT_EQ(link.host->getControllerChannel(3)->getStamp(), stamp);
            EXPECT_EQ(link.shown().getControllerChannel(3)->getStamp(), link.host->getControllerChannel(3)->getStamp());
            if (!overServer) continue;
            size_t attaches = 0, detaches = 0;
            // The messages are taken out after each step, so the counts below belong to this step
            // alone.
            for (const testutil::NetMessage& m : link.takeHostSent()) {
                // The first payload byte of an attach is its channel. The test for an empty
                // payload comes first because the byte is read right after it.
                attaches += m.type == Type::AttachController && !m.payload.empty() && m.payload[0] == 3;
                if (m.type == Type::DetachController) {
                    ++detaches;
                    EXPECT_EQ(m.payload, Bytes{3});
                }
            }
            EXPECT_EQ(attaches, step.attach ? 1u : 0u);
            EXPECT_EQ(detaches, step.detach ? 1u : 0u);
        }
    }
}

// Gadgets have no machine: however far the player goes, they stay.
TEST(GadgetControllerTest, WalkingAwayClosesNoGadget) {
    for (bool overServer : {false, true}) {
        SCOPED_TRACE(overServer ? "over a server" : "single player");
        ControllerLink link(overServer);
        // A slot's gadget lives on the channel one above it: slot 0 on channel 1, slot 4 on
        // channel 5.
        link.host->equipment().setStackInSlot(0, testutil::wornGadgets().fuelledJetpack(100));
        link.host->equipment().setStackInSlot(4, ItemStack(testutil::wornGadgets().paperMap, 1));
        link.pump();
        link.step();
        const Controller* jetpack = link.host->getControllerChannel(1)->getController();
        const Controller* minimap = link.host->getControllerChannel(5)->getController();
        // Both must be open before the walk, or two null pointers would compare equal at the end.
        ASSERT_NE(jetpack, nullptr);
        ASSERT_NE(minimap, nullptr);
        link.takeHostSent();
        for (double x : {3.0, 50.0, 5000.0}) {
            link.host->setPosition(testutil::at(x, 0.5, 1));
            link.step();
        }
        // Comparing addresses shows that the very same controllers survived, not that they were
        // closed and opened again.
        EXPECT_EQ(link.host->getControllerChannel(1)->getController(), jetpack);
        EXPECT_EQ(link.host->getControllerChannel(5)->getController(), minimap);
        EXPECT_NE(link.shown().getControllerChannel(1)->getController(), nullptr);
        EXPECT_NE(link.shown().getControllerChannel(5)->getController(), nullptr);
        for (const testutil::NetMessage& m : link.takeHostSent()) EXPECT_NE(m.type, Type::DetachController);
    }
}

} // namespace gadget_controller_test
