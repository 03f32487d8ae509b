#pragma once
// The server's user accounts.
#include <cstdint>

#include "serial/SerialCodec.h"

class UserDB {
public:
    // The token of an accepted log-in, which a client may show instead of its password.
    struct SessionID {
        uint8_t bytes[32] = {};
    };
};

template<>
struct SerialCodec<UserDB::SessionID> : PlainSerialCodec<UserDB::SessionID, 32> {};
