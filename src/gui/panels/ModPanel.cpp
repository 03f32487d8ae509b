/*
 * Builds the moderation panel from what the controller holds: the viewer's own permissions, the
 * server settings and a record for each user. Builders pick the widgets from the current values,
 * and the controls send their changes through the controller's ...Op calls. On the users page,
 * selectedUser links the two halves: the list is bound to it, and the details are built for the
 * name it holds. Permission checks are made inside enabledIf callbacks, so they read the
 * controller's state when they are called.
 */
#include "gui/panels/ModPanel.h"

#include "core/Format.h"
#include "entities/Player.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Color.h"
#include "gui/Column.h"
#include "gui/Form.h"
#include "gui/FormSection.h"
#include "gui/Frame.h"
#include "gui/Margin.h"
#include "gui/Page.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/ScrollPanel.h"
#include "gui/TabList.h"
#include "gui/widgets/Button.h"
#include "gui/widgets/IconText.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/ListBox.h"
#include "gui/widgets/ListView.h"
#include "gui/widgets/Switch.h"
#include "gui/widgets/TextField.h"
#include "panels/ModPanelController.h"
#include "render/Material.h"

namespace mod_panel {

using Status = ServerWorld::PlayerStatus;
using Proportion = Layout::WithProportion<1>;
constexpr glm::vec4 white(1.0f, 1.0f, 1.0f, 1.0f);

Widget* space(int width, int height) { return new Panel(glm::ivec2(width, height), glm::vec4(0.0f)); }

// While ownPermissions is still empty the answer is false, so controls that depend on it stay
// disabled.
bool holds(const ModPanelController& c, UserPermission permission) {
    return c.ownPermissions && c.ownPermissions->contains(permission);
}

bool isViewer(const ModPanelController& c, const std::string& name) { return name == c.getPlayer().getName(); }

// The user's record as the getters see it: a missing one is made empty.
ServerWorld::PlayerInfo& infoOf(ModPanelController& c, const std::string& name) { return c.playerInfos[name]; }

// The empty space in the middle takes the spare width, so labels line up on the left and controls
// on the right.
Widget* settingRow(const std::string& label, Widget* control) {
    return new Row(new Center(new Label(label, white)), Proportion{}, new Center(space(0, 0)), new Center(control));
}

} // namespace mod_panel

Widget* ModPanel::build(ModPanelController& controller) {
    using namespace mod_panel;
    return new Margin<16, 16, 16, 16>(new Frame(new Column(
        new Center(new IconText(Material::screwdriver, "Server Moderation Panel", white)), space(0, 2), Proportion{},
        new TabList("/mod-panel/tab-list", new Page(Material::multiplayer, "Server", makeServerPage(controller)),
                    new Page(Material::ondrelAvatar, "Users", makeUsersPage(controller))))));
}

Widget* ModPanel::makeServerPage(ModPanelController& controller) {
    using namespace mod_panel;
    ModPanelController* c = &controller;
    // The page has three forms: a loading note while no permissions are known, a refusal without
    // ConfigServer, and the settings otherwise. Building on ownPermissions lets the page move from
    // one form to another when they arrive or change.
    return new Builder<std::optional<UserPermissions>>(controller.ownPermissions,
                                                      [c](std::optional<UserPermissions> own) -> Widget* {
        if (!own) return new Center(new Label("Loading...", Color::faded));
        if (!own->contains(UserPermission::ConfigServer))
            return new Center(new Label("You do not have permission to edit server settings.", Color::faded));
        auto* allow = new Switch(c->allowRegistration, [c](bool on) { c->allowRegistrationOp(on); });
        // Automatic approval can be switched only while registration is allowed. The condition
        // reads the controller's field, so it follows the switch above.
        auto* approve = (new Switch(c->autoApprove, [c](bool on) { c->autoApproveOp(on); }))
                            ->enabledIf([c] { return c->allowRegistration; });
        // The callback given to the constructor does nothing; the text is sent by the changed
        // callback, which relies on the field having put the new text into c->motto.
        auto* motto = (new TextField(c->motto, [] {}, false))
                          ->withMinWidth(140)
                          ->withChangedCallback([c] { c->mottoOp(c->motto); });
        return new ListView(settingRow("Allow new account registration:", allow),
                            settingRow("Automatically approve new accounts:", approve),
                            settingRow("Server motto:", motto));
    });
}

Widget* ModPanel::makeUsersPage(ModPanelController& controller) {
    using namespace mod_panel;
    ModPanelController* c = &controller;
    // The name is captured by value and the record looked up at each read, so no reference into
    // playerInfos is kept. Every status that can occur needs an entry in statusInfos, because at()
    // throws for a missing one.
    auto entry = [c](std::string name) -> Widget* {
        return new Builder<Status>([c, name] { return infoOf(*c, name).status; }, [c, name](Status status) -> Widget* {
            return new Row(new IconText(ServerWorld::statusInfos.at(status).icon, name, white),
                           new Label(isViewer(*c, name) ? "You" : "", Color::faded));
        });
    };
    auto* list = new ListBox<std::string>(controller.userNames, controller.selectedUser, entry,
                                          [](std::string) {}, [](std::string, ToolTip&) {});
    // The Builder's argument is ignored because makeUserPanel reads selectedUser itself; it is
    // there to have the details rebuilt when the selection changes.
    auto* user = new Builder<std::string>(controller.selectedUser,
                                          [c](std::string) { return makeUserPanel(*c); });
    // Where a quarter is too narrow for the names, the list gets its minimum width and the user the rest.
    return (new Row(Proportion{}, list, space(2, 0), Layout::WithProportion<3>{}, user))->keepingMinimums();
}

Widget* ModPanel::makeUserPanel(ModPanelController& controller) {
    using namespace mod_panel;
    ModPanelController* c = &controller;
    // A copy keeps the getters below tied to this user, even if the selection changes before the
    // panel is replaced.
    const std::string name = controller.selectedUser;
    // The test uses count() and not infoOf, which would insert an empty record and so make any
    // name look known.
    if (!controller.playerInfos.count(name))
        return new Column(new Center(new Label("Select a user to view their details.", Color::faded)));
    auto status = [c, name] { return infoOf(*c, name).status; };
    Widget* you = isViewer(controller, name) ? static_cast<Widget*>(new Label("You", Color::faded)) : space(0, 0);
    auto* left = new Column(new Row(new IconText(Material::ondrelAvatar, name, white), you), space(0, 2),
                            new Builder<Status>(status, [](Status s) -> Widget* {
                                const ServerWorld::StatusInfo& info = ServerWorld::statusInfos.at(s);
                                return new IconText(info.icon, info.label, info.colour);
                            }));
    // The zero-height space keeps the column at least 100 wide, whichever buttons the status calls
    // for. A null strip is replaced by an empty panel, so the column is given a real widget.
    auto* right = new Column(space(100, 0), new Builder<Status>(status, [c](Status s) -> Widget* {
        Widget* strip = makeUserActionStrip(*c, s);
        return strip ? strip : space(0, 0);
    }));
    std::vector<Widget*> rows;
    // The rows follow userPermissionNames, so a permission added to that table gets its row
    // without a change here.
    for (const UserPermissionName& entry : userPermissionNames)
        rows.push_back(makeUserPermRow(controller, entry.name, entry.permission));
    // The user's name is part of the path, so each user has a separate one: "user1" gives
    // /mod-panel/user/user1/selected-perms.
    auto* perms = new ScrollPanel(formatString("/mod-panel/user/$+/selected-perms", name), 0, new ListView(rows));
    return new Column(new FormSection(new Row(new Center(left), Proportion{}, new Center(space(0, 0)), new Center(right))),
                      Proportion{}, new Form(new Label("Permissions", white), perms));
}

Widget* ModPanel::makeUserPermRow(ModPanelController& controller, const std::string& name, UserPermission permission) {
    using namespace mod_panel;
    ModPanelController* c = &controller;
    // The bit comes from the selected user's record, not from the switch, so the switch is rebuilt
    // when the recorded permission changes.
    auto bit = [c, permission] { return infoOf(*c, c->selectedUser).permissions.contains(permission); };
    auto* control = new Builder<bool>(bit, [c, permission](bool held) -> Widget* {
        // The switch shows its own copy; the host's answer comes with the next push.
        auto shown = std::make_shared<bool>(held);
        // The callback captures shown without reading it: the switch is given only *shown, and
        // this capture keeps the bool alive after the builder function returns.
        auto* toggle = new Switch(*shown, [c, permission, shown](bool on) {
            c->permissionOp(c->selectedUser, permission, on);
        });
        // Changing permissions takes ManagePerms, and viewers cannot change that one permission on
        // themselves. A viewer who holds it can still switch Kick in their own list, but the
        // ManagePerms row is disabled, so they cannot remove the right they would need to restore
        // it.
        return toggle->enabledIf([c, permission] {
            return holds(*c, UserPermission::ManagePerms) &&
                   !(permission == UserPermission::ManagePerms && isViewer(*c, c->selectedUser));
        });
    });
    return new Row(new Center(new Label(formatString("$+:", name), white)), Proportion{}, new Center(space(0, 0)),
                   new Center(control));
}

// Chooses buttons by status and disables, rather than hides, those the viewer may not use. The
// callbacks read selectedUser when clicked, which matches the panel shown because a new selection
// rebuilds it.
Widget* ModPanel::makeUserActionStrip(ModPanelController& controller, ServerWorld::PlayerStatus status) {
    using namespace mod_panel;
    ModPanelController* c = &controller;
    switch (status) {
    case Status::Online:
    case Status::Offline: {
        // Online and offline users get the same two buttons, but kicking needs the user to be
        // online. The captured status stays current because makeUserPanel rebuilds the strip when
        // the status changes.
        auto* kick = (new Button("Kick", [c] { c->kickOp(c->selectedUser, "No reason given."); }))
                         ->withIcon(Material::kick)
                         ->enabledIf([c, status] {
                             return holds(*c, UserPermission::Kick) && !isViewer(*c, c->selectedUser) &&
                                    status == Status::Online;
                         });
        // Unlike kicking, banning also works on an offline user; viewers cannot ban themselves.
        auto* ban = (new Button("Ban", [c] { c->banOp(c->selectedUser); }))
                        ->withIcon(Material::bannedIcon)
                        ->withFaceColor(Color::danger)
                        ->enabledIf([c] { return holds(*c, UserPermission::BanUsers) && !isViewer(*c, c->selectedUser); });
        return new Row(Proportion{}, kick, Proportion{}, ban);
    }
    case Status::Banned:
        return (new Button("Unban", [c] { c->unbanOp(c->selectedUser); }))
            ->withIcon(Material::heart)
            ->enabledIf([c] { return holds(*c, UserPermission::UnbanUsers); });
    case Status::AwaitingApproval:
        return (new Button("Approve", [c] { c->approveOp(c->selectedUser); }))
            ->withIcon(Material::accept)
            ->enabledIf([c] { return holds(*c, UserPermission::ApproveNewUsers); });
    }
    return nullptr;
}
