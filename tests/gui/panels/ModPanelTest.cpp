// The moderation panel's widget tree over the controller's mirrors: the
// Server tab waits for the pushed permissions and shows the settings only
// to a viewer with ConfigServer; the Users tab lists the pushed users and
// shows the selected one's status, the buttons for that status and the
// twelve permission switches, each enabled by the viewer's permissions.
#include <gtest/gtest.h>

#include <memory>

#include "controllers/ControllerChannel.h"
#include "gui/ControllerViews.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/ListBox.h"
#include "gui/widgets/Switch.h"
#include "gui/widgets/TextField.h"
#include "panels/ModPanelController.h"
#include "support/ControllerLink.h"
#include "support/client/CounterFont.h"
#include "support/client/GuiTest.h"
#include "support/client/WidgetTree.h"

namespace mod_panel_test {

using testutil::hasLabel;
using testutil::widgetsOf;
using P = UserPermission;
using Status = ServerWorld::PlayerStatus;

UserPermissions permsOf(std::initializer_list<P> list) {
    UserPermissions set;
    for (P p : list) set += p;
    return set;
}

class ModPanelTest : public testutil::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        testutil::loadCounterFont();
        ControllerViews::registerAll();
        panel = dynamic_cast<ModPanelController*>(
            &link.host->getControllerChannel(0)->attach("main:ModPanelController", 1));
        ASSERT_NE(panel, nullptr);
        root.reset(ControllerViews::build(*panel));
        drawRoot(*root, {480, 300});
    }
    void TearDown() override {
        root.reset();
        GuiTest::TearDown();
    }
    // What each button says and whether it is enabled, in tree order.
    std::vector<std::pair<std::string, bool>> buttons() {
        std::vector<std::pair<std::string, bool>> shown;
        for (Button* button : widgetsOf<Button>(*root)) shown.emplace_back(button->getCaption(), button->isEnabled());
        return shown;
    }
    // The permission switches: each one's state and whether it is enabled.
    std::vector<Switch*> permissionSwitches() {
        std::vector<Switch*> found;
        for (Switch* toggle : widgetsOf<Switch>(*root))
            if (toggle->getTarget() != &panel->allowRegistration && toggle->getTarget() != &panel->autoApprove)
                found.push_back(toggle);
        return found;
    }

    testutil::ControllerLink link{false};
    ModPanelController* panel = nullptr;
    std::unique_ptr<Widget> root;
};

TEST_F(ModPanelTest, TheServerTabFollowsThePushedPermissions) {
    EXPECT_TRUE(hasLabel(*root, "Loading..."));
    EXPECT_TRUE(hasLabel(*root, "Select a user to view their details."));
    EXPECT_TRUE(panel->userNames.empty());

    panel->ownPermissions = permsOf({P::Kick});
    EXPECT_TRUE(hasLabel(*root, "You do not have permission to edit server settings."));
    EXPECT_TRUE(widgetsOf<TextField>(*root).empty());

    // Gaining ConfigServer rebuilds the tab into the settings table.
    panel->ownPermissions = permsOf({P::Kick, P::ConfigServer});
    EXPECT_TRUE(hasLabel(*root, "Allow new account registration:"));
    EXPECT_TRUE(hasLabel(*root, "Automatically approve new accounts:"));
    ASSERT_EQ(widgetsOf<TextField>(*root).size(), 1u);
    std::vector<Switch*> settingsSwitches;
    for (Switch* toggle : widgetsOf<Switch>(*root)) settingsSwitches.push_back(toggle);
    ASSERT_EQ(settingsSwitches.size(), 2u);
    EXPECT_EQ(settingsSwitches[0]->getTarget(), &panel->allowRegistration);
    EXPECT_EQ(settingsSwitches[1]->getTarget(), &panel->autoApprove);
    // Auto-approval is greyed out while registration is off.
    panel->allowRegistration = false;
    EXPECT_FALSE(settingsSwitches[1]->isEnabled());
    panel->allowRegistration = true;
    EXPECT_TRUE(settingsSwitches[1]->isEnabled());
}

TEST_F(ModPanelTest, TheSelectedUserShowsButtonsAndSwitchesByStatusAndPermission) {
    panel->ownPermissions = permsOf({P::Kick, P::ManagePerms, P::ApproveNewUsers});
    panel->userNames = {"alice", "bob", "carl", "dora"};
    panel->playerInfos = {{"alice", {Status::Online, *panel->ownPermissions}},
                          {"bob", {Status::Online, permsOf({P::Teleport})}},
                          {"carl", {Status::Offline, {}}},
                          {"dora", {Status::AwaitingApproval, {}}}};
    EXPECT_EQ(widgetsOf<ListBox<std::string>>(*root).size(), 1u);
    EXPECT_TRUE(hasLabel(*root, "You")) << "alice's row in the list";

    using Buttons = std::vector<std::pair<std::string, bool>>;
    panel->selectedUser = "bob";
    EXPECT_TRUE(hasLabel(*root, "ONLINE"));
    EXPECT_EQ(buttons(), (Buttons{{"Kick", true}, {"Ban", false}})) << "no BanUsers";
    std::vector<Switch*> perms = permissionSwitches();
    ASSERT_EQ(perms.size(), 12u);
    for (size_t k = 0; k < perms.size(); ++k) {
        EXPECT_EQ(perms[k]->isOn(), userPermissionNames[k].permission == P::Teleport) << k;
        EXPECT_TRUE(perms[k]->isEnabled()) << k;
    }
    EXPECT_TRUE(hasLabel(*root, "ManagePerms:"));

    // An offline user cannot be kicked.
    panel->selectedUser = "carl";
    EXPECT_TRUE(hasLabel(*root, "OFFLINE"));
    EXPECT_EQ(buttons(), (Buttons{{"Kick", false}, {"Ban", false}}));

    // Oneself: no kick, and one's own ManagePerms switch is locked.
    panel->selectedUser = "alice";
    EXPECT_EQ(buttons(), (Buttons{{"Kick", false}, {"Ban", false}}));
    perms = permissionSwitches();
    ASSERT_EQ(perms.size(), 12u);
    for (size_t k = 0; k < perms.size(); ++k)
        EXPECT_EQ(perms[k]->isEnabled(), userPermissionNames[k].permission != P::ManagePerms) << k;

    // A pending user gets the Approve button; approval turns the strip into Kick and Ban.
    panel->selectedUser = "dora";
    EXPECT_TRUE(hasLabel(*root, "PENDING"));
    EXPECT_EQ(buttons(), (Buttons{{"Approve", true}}));
    panel->playerInfos["dora"].status = Status::Offline;
    EXPECT_EQ(buttons(), (Buttons{{"Kick", false}, {"Ban", false}}));

    // Without ManagePerms no switch is enabled; a name the push lacks shows the hint.
    panel->ownPermissions = permsOf({P::Kick});
    for (Switch* toggle : permissionSwitches()) EXPECT_FALSE(toggle->isEnabled());
    panel->selectedUser = "zed";
    EXPECT_TRUE(hasLabel(*root, "Select a user to view their details."));
    EXPECT_TRUE(permissionSwitches().empty());
}

} // namespace mod_panel_test
