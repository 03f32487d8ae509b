#pragma once
// The server moderation panel: a "Server" tab with the three server settings
// and a "Users" tab with the user list beside the selected user's status,
// actions and permissions. Controls are enabled by the viewer's pushed
// permissions; the host checks every call again.
#include <string>

#include "net/ServerWorld.h"
#include "net/UserPermission.h"

class ModPanelController;
class Widget;

class ModPanel {
public:
    static Widget* build(ModPanelController& controller);
    static Widget* makeServerPage(ModPanelController& controller);
    static Widget* makeUsersPage(ModPanelController& controller);
    // The selected user's panel, or a hint when the last push has no such user.
    static Widget* makeUserPanel(ModPanelController& controller);
    static Widget* makeUserPermRow(ModPanelController& controller, const std::string& name, UserPermission permission);
    // The buttons for a user of that status; null for an unknown status.
    static Widget* makeUserActionStrip(ModPanelController& controller, ServerWorld::PlayerStatus status);
};
