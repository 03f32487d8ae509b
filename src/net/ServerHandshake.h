#pragma once
// The server's end of the connection greeting: a ping is answered with the
// motto, a registration with the user database's verdict, and a login is
// authenticated on the connection's own thread and then finished on the
// main thread, which adds the player and hands the connection over to the
// player's messenger and receiving thread.
#include <chrono>
#include <cstdint>
#include <string>

#include "core/Version.h"
#include "net/Protocol.h"
#include "net/UserDB.h"

class BoundedPool;
class Player;
class RefusalLog;
class ServerWorld;

// What bounds one connection's greeting: the moment by which every byte of
// it must have come, the pool its password hashes run on (none: on the
// greeting's own thread), and the log its refusal goes to, counted by
// address (none: every refusal is written).
struct HandshakeBounds {
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    BoundedPool* hashes = nullptr;
    RefusalLog* refusals = nullptr;
};

struct AuthResult {
    bool ok = false;
    // The greeting code to answer with when not ok.
    uint8_t code = 0;
    // Not ok, and closed without an answer: no place for the password hash.
    bool busy = false;
    // Why it was refused, for the log.
    std::string reason;
    std::string userName;
    UserDB::SessionID sessionId;
    UserPermissions permissions;

    static AuthResult success(std::string name, const UserDB::SessionID& id, UserPermissions permissions) {
        AuthResult result;
        result.ok = true;
        result.userName = std::move(name);
        result.sessionId = id;
        result.permissions = permissions;
        return result;
    }
    static AuthResult fail(Protocol::ServerGreetingCode code, std::string reason, std::string name = {}) {
        AuthResult result;
        result.code = static_cast<uint8_t>(code);
        result.reason = std::move(reason);
        result.userName = std::move(name);
        return result;
    }
};

// The body of the thread started for each accepted connection: reads the
// greeting and answers it. Every path but an accepted login closes the
// socket; an accepted login is queued for the main thread. Each refused
// login is logged with its name, address and reason.
void handleConnection(uint64_t socket, const HandshakeBounds& bounds = {});
void respondToLogin(uint64_t socket, Version clientVersion, const HandshakeBounds& bounds);
void respondToRegistration(uint64_t socket, Version clientVersion, const HandshakeBounds& bounds);
// Read the rest of the login payload after its kind and length bytes.
AuthResult authenticateWithPassword(uint64_t socket, uint8_t length, const HandshakeBounds& bounds);
AuthResult authenticateWithSession(uint64_t socket, uint8_t length, const HandshakeBounds& bounds);
// On the main thread: adds the player (or refuses a second login of a
// connected name), answers the client with the login reply, makes the
// player's messenger and starts its receiving thread. Both threads start
// first: a login that can have no thread is refused with code 1 and logged,
// and nothing else changes.
void finishLogin(ServerWorld& world, uint64_t socket, const AuthResult& result);

// The login reply after the accepting greeting: session id, weather seed,
// world time, the player's entity id and state, the block table, time of day
// and the belt-view table.
std::vector<uint8_t> buildLoginReply(ServerWorld& world, const Player& player, const UserDB::SessionID& sessionId);
