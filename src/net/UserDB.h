#pragma once
// The server's user accounts.
#include <cstdint>

#include "net/UserPermission.h"
#include "serial/SerialCodec.h"

class UserDB {
public:
    // The token of an accepted log-in, which a client may show instead of its password.
    struct SessionID {
        uint8_t bytes[32] = {};
    };

    // Bits 0 to 31: every administrator permission and nothing else.
    static constexpr UserPermissions getAdminPerms() { return UserPermissions::fromRepr(0xFFFFFFFFull); }
};

template<>
struct SerialCodec<UserDB::SessionID> : PlainSerialCodec<UserDB::SessionID, 32> {};
