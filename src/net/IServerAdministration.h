#pragma once
// What the dedicated server's world does for its administration commands:
// removing a connected player, banning and unbanning accounts, and changing
// an account's permissions (and a connected player's at once).
#include <string>

#include "net/UserPermission.h"

class IServerAdministration {
public:
    virtual ~IServerAdministration() = default;

    // True when a player of that name was connected.
    virtual bool kick(const std::string& name, const std::string& reason) = 0;
    // Empty on success, else why not.
    virtual std::string ban(const std::string& name) = 0;
    virtual std::string unban(const std::string& name) = 0;
    // True when an account of that name exists and has been changed.
    virtual bool grantPermission(const std::string& name, UserPermission permission) = 0;
    virtual bool revokePermission(const std::string& name, UserPermission permission) = 0;
};
