#pragma once
// The server moderation panel: no machine and no slots. The host pushes the
// panel player's own permissions, three server settings and every user's
// status and permissions whenever they differ from what it pushed last; the
// client asks the host to change settings and users. Each host operation
// runs only when the player holds its permission at the moment of the call,
// and one naming no known user or no known permission changes nothing.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "controllers/Controller.h"
#include "net/ServerWorld.h"
#include "net/UserPermission.h"

template <>
struct SerialCodec<UserPermission> : EnumSerialCodec<UserPermission, uint8_t> {};

template <>
struct SerialCodec<UserPermissions> {
    static constexpr size_t minSize = 8;
    static void encode(std::vector<uint8_t>& out, const UserPermissions& value) { serializeInto(out, value.unpack()); }
    static size_t decode(const uint8_t* data, size_t length, UserPermissions& value) {
        uint64_t bits = 0;
        size_t used = deserialize(data, length, bits);
        if (used != 0) value = UserPermissions::fromRepr(bits);
        return used;
    }
};

class ModPanelController : public Controller {
public:
    using PlayerInfos = std::unordered_map<std::string, ServerWorld::PlayerInfo>;

    explicit ModPanelController(ControllerChannel& channel);
    ~ModPanelController() override;

    bool isBusy() override { return false; }
    // Host: pushes own permissions, then settings, then users, each only
    // when it changed.
    void update() override;

    // Whether the value names one of the permissions a user can hold.
    static bool isKnownPermission(UserPermission permission);

    // Client: mirrors of the host's values; host: the values pushed last.
    std::optional<UserPermissions> ownPermissions;
    bool allowRegistration = false;
    bool autoApprove = false;
    std::string motto;
    std::vector<std::string> userNames;
    PlayerInfos playerInfos;
    // Client: the user chosen in the panel's list.
    std::string selectedUser;

    // Index 2 (client).
    Operation<void(UserPermissions)> ownPermsOp;
    // Index 3 (client): allow registration, auto-approve, motto.
    Operation<void(bool, bool, std::string)> settingsOp;
    // Indices 4 to 6 (host), with ConfigServer.
    Operation<void(bool)> allowRegistrationOp;
    Operation<void(bool)> autoApproveOp;
    Operation<void(std::string)> mottoOp;
    // Index 7 (client).
    Operation<void(std::vector<std::string>, PlayerInfos)> usersOp;
    // Indices 8 to 12 (host), each with its own permission.
    Operation<void(std::string, UserPermission, bool)> permissionOp;
    Operation<void(std::string, std::string)> kickOp;
    Operation<void(std::string)> banOp;
    Operation<void(std::string)> unbanOp;
    Operation<void(std::string)> approveOp;

private:
    // The player holds the permission now; refused calls are logged.
    bool allowed(UserPermission permission, const char* what) const;
    // The user database has an account of that name; refused names are logged.
    bool knownUser(const std::string& name, const char* what) const;
    // Logged as the chat commands are: under the administrator's name.
    void logAction(const std::string& action) const;
    ServerWorld* server() const;
};
