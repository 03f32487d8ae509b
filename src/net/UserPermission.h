#pragma once
// What a server account may do. Values 0 to 31 are the administrator
// permissions; the values are bit numbers of the stored 64-bit set.
#include <cstdint>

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
