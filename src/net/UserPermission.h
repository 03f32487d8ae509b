#pragma once
// What a server account may do. Values 0 to 31 are the administrator
// permissions; the values are bit numbers of the stored 64-bit set.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/Flags.h"

enum class UserPermission : uint64_t {
    ApproveNewUsers = 0,
    ConfigServer = 1,
    Debug = 2,
    Kick = 3,
    ManagePerms = 4,
    BanUsers = 5,
    UnbanUsers = 6,
    Teleport = 32,
    SetTimeOfDay = 33,
    GiveSelfItems = 34,
    Noclip = 35,
    SetFood = 36,
};

using UserPermissions = Flags<UserPermission, uint64_t>;

// The permissions' names, as administrators type them.
struct UserPermissionName {
    const char* name;
    UserPermission permission;
};
inline constexpr UserPermissionName userPermissionNames[] = {
    {"ApproveNewUsers", UserPermission::ApproveNewUsers},
    {"ConfigServer", UserPermission::ConfigServer},
    {"Debug", UserPermission::Debug},
    {"Kick", UserPermission::Kick},
    {"ManagePerms", UserPermission::ManagePerms},
    {"BanUsers", UserPermission::BanUsers},
    {"UnbanUsers", UserPermission::UnbanUsers},
    {"Teleport", UserPermission::Teleport},
    {"SetTimeOfDay", UserPermission::SetTimeOfDay},
    {"GiveSelfItems", UserPermission::GiveSelfItems},
    {"Noclip", UserPermission::Noclip},
    {"SetFood", UserPermission::SetFood},
};

// The permission of exactly that name (letter case counts), or none.
inline std::optional<UserPermission> userPermEnumByName(std::string_view name) {
    for (const UserPermissionName& entry : userPermissionNames)
        if (name == entry.name) return entry.permission;
    return std::nullopt;
}

// The permission's name; "" for a value without one.
inline const char* userPermNameByEnum(UserPermission permission) {
    for (const UserPermissionName& entry : userPermissionNames)
        if (entry.permission == permission) return entry.name;
    return "";
}
