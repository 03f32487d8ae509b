/*
 * Takes a new connection from its greeting to a ping answer, a new account, a refusal or a joined
 * player. handleConnection reads the greeting and passes the socket to one handler, which from
 * then on has to close it or pass it on. A login is authenticated on the connection's own thread
 * and then queued on serverCommandQueue, so that finishLogin touches the world on the main thread
 * alone. There the socket goes to a Messenger, which closes it from then on. The handshake's reads
 * share the one deadline in the bounds.
 */
#include "net/ServerHandshake.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <system_error>
#include <thread>

#include "core/BoundedPool.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "entities/Player.h"
#include "net/Messenger.h"
#include "net/PlayerConnection.h"
#include "net/RefusalLog.h"
#include "net/Server.h"
#include "net/ServerWorld.h"
#include "net/Socket.h"

namespace server_handshake_detail {

using Code = Protocol::ServerGreetingCode;

// Leaves the socket open, because finishLogin also greets on sockets that a messenger already owns
// and has to close itself.
void writeGreeting(uint64_t socket, Code code) {
    Protocol::GreetingHeader greeting(code);
    writeSocket(socket, reinterpret_cast<const char*>(&greeting), sizeof greeting);
}

void refuse(uint64_t socket, Code code) {
    writeGreeting(socket, code);
    closeSocket(socket);
}

// The deadline is a point in time and not an allowance for each read, so a peer that sends its
// bytes slowly gains no extra time.
bool read(uint64_t socket, void* buffer, uint32_t count, const HandshakeBounds& bounds) {
    return readSocketBefore(socket, static_cast<char*>(buffer), count, bounds.deadline);
}

// Reads `count` bytes as text cut at its first zero byte.
bool readCutText(uint64_t socket, uint32_t count, std::string& out, const HandshakeBounds& bounds) {
    // The text is sized first so that the read can fill it in place. All `count` bytes are taken
    // from the socket even when the text is cut: five bytes "ab\0cd" give "ab", and the next read
    // starts after the "d".
    out.assign(count, '\0');
    if (count && !read(socket, out.data(), count, bounds)) return false;
    size_t zero = out.find('\0');
    if (zero != std::string::npos) out.resize(zero);
    return true;
}

// A refusal's line, counted against the peer's address without its port.
void logRefusal(const std::string& address, RefusalLog::Level level, const std::string& line,
                const HandshakeBounds& bounds) {
    // The cut is at the last colon, so colons within the address itself stay; an address without
    // one is used whole.
    if (bounds.refusals)
        bounds.refusals->write(address.substr(0, address.rfind(':')), level, line);
    else
        RefusalLog::writeLine(level, line);
}

// The name is the peer's own bytes: control bytes are shown as \xNN, so that
// a name cannot start a line of its own in the log.
void logRefusedLogin(uint64_t socket, const std::string& name, const std::string& reason,
                     const HandshakeBounds& bounds) {
    std::string shown;
    for (char c : name) {
        // Where char is signed, a byte from 0x80 up would be negative and fail the test below; as
        // unsigned it passes, so names in UTF-8 stay readable.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        const char* digits = "0123456789abcdef";
        // One hex digit for each half of the byte: a line feed, 0x0A, gives 0 and 10 and is shown
        // as \x0a.
        shown += {'\\', 'x', digits[byte >> 4], digits[byte & 15]};
    }
    // The address is asked of the socket, so callers log a refusal before they close it.
    const std::string address = getSocketRemoteAddr(socket);
    logRefusal(address, RefusalLog::Level::Info, formatString("Refused login for '$+' from $+: $+.", shown, address, reason),
               bounds);
}

} // namespace server_handshake_detail

void handleConnection(uint64_t socket, const HandshakeBounds& bounds) {
    using namespace server_handshake_detail;
    connectionThreadStarted();
    // The destructor pairs the call above on every way out of this function, an exception
    // included.
    struct Ended {
        ~Ended() { connectionThreadEnded(); }
    } ended;
    Protocol::GreetingHeader greeting;
    if (!read(socket, &greeting, sizeof greeting, bounds) || !greeting.isValid()) {
        closeSocket(socket);
        return;
    }
    switch (greeting.code) {
    case static_cast<uint8_t>(Protocol::ClientGreetingCode::Ping): {
        // Answered whatever the client's version.
        uint8_t answer[8 + 32] = {};
        Protocol::GreetingHeader reply(Code::PingAnswer);
        std::memcpy(answer, &reply, 8);
        // The motto fills the 32 bytes after the greeting: one of 5 bytes leaves 27 zeros behind
        // it, one of 40 is cut to 32 and has no zero at its end.
        std::memcpy(answer + 8, settings.motto.data(), std::min<size_t>(settings.motto.size(), 32));
        writeSocket(socket, reinterpret_cast<const char*>(answer), sizeof answer);
        closeSocket(socket);
        return;
    }
    case static_cast<uint8_t>(Protocol::ClientGreetingCode::Login):
        respondToLogin(socket, greeting.getVersion(), bounds);
        return;
    case static_cast<uint8_t>(Protocol::ClientGreetingCode::Register):
        respondToRegistration(socket, greeting.getVersion(), bounds);
        return;
    default:
        // An unknown code from another version may be one that version knows, so its client is
        // told of the mismatch; from this version it is just malformed.
        if (greeting.getVersion() == Version::ofThisBuild)
            closeSocket(socket);
        else
            refuse(socket, Code::IncompatibleVersion);
    }
}

void respondToLogin(uint64_t socket, Version clientVersion, const HandshakeBounds& bounds) {
    using namespace server_handshake_detail;
    if (clientVersion != Version::ofThisBuild) {
        // The name is still unread at this point, so the line shows an empty one.
        logRefusedLogin(socket, "", formatString("incompatible version $+", clientVersion), bounds);
        refuse(socket, Code::IncompatibleVersion);
        return;
    }
    // The kind of login (1 for a session, 2 for a password), then the count of bytes that follow.
    uint8_t head[2];
    if (!read(socket, head, 2, bounds)) {
        closeSocket(socket);
        return;
    }
    AuthResult result = head[0] == 1   ? authenticateWithSession(socket, head[1], bounds)
                        : head[0] == 2 ? authenticateWithPassword(socket, head[1], bounds)
                                       : AuthResult::fail(Code::LoginProtocolError, "unknown login kind");
    if (!result.ok) {
        logRefusedLogin(socket, result.userName, result.reason, bounds);
        // A busy result carries WrongCredentials as its code, which would tell the client
        // something untrue, so the socket is closed without a greeting.
        if (result.busy)
            closeSocket(socket);
        else
            refuse(socket, static_cast<Code>(result.code));
        return;
    }
    // Socket and result are captured by value, as this thread's locals are gone when the main
    // thread runs the work. The socket stays open and is finishLogin's to close.
    serverCommandQueue.add([socket, result](ServerWorld& world) { finishLogin(world, socket, result); });
}

void respondToRegistration(uint64_t socket, Version clientVersion, const HandshakeBounds& bounds) {
    using namespace server_handshake_detail;
    if (clientVersion != Version::ofThisBuild) {
        refuse(socket, Code::IncompatibleVersion);
        return;
    }
    uint8_t lengths[2];
    std::string name, password;
    if (!read(socket, lengths, 2, bounds) || !readCutText(socket, lengths[0], name, bounds) ||
        !readCutText(socket, lengths[1], password, bounds)) {
        closeSocket(socket);
        return;
    }
    // The new account's password hash is made where a login's is.
    UserDB::CreateUserResult result;
    // Captures the locals by reference, and the result is read right after: the pool's run must
    // not return while this is still going on.
    auto create = [&] { result = userDB.createUser(name, password, false); };
    // True means that the account was never tried. Without a pool the comma expression creates it
    // on this thread and yields false.
    if (bounds.hashes ? !bounds.hashes->run(create) : (create(), false))
        result = {false, "The server is busy; please try again in a moment."};
    std::string address = getSocketRemoteAddr(socket);
    if (result.ok)
        Log::info(formatString("Created account for '$+' from $+: $+", name, address, result.message));
    else
        logRefusal(address, RefusalLog::Level::Error,
                   formatString("Refused account for '$+' from $+: $+", name, address, result.message), bounds);
    Protocol::GreetingHeader greeting(result.ok ? Code::AccountCreated : Code::AccountRefused);
    std::vector<uint8_t> reply(reinterpret_cast<const uint8_t*>(&greeting),
                               reinterpret_cast<const uint8_t*>(&greeting) + sizeof greeting);
    // The message's length travels in one byte, so a message of 300 bytes is sent as its first
    // 255.
    size_t length = std::min<size_t>(result.message.size(), 255);
    reply.push_back(static_cast<uint8_t>(length));
    reply.insert(reply.end(), result.message.begin(), result.message.begin() + static_cast<ptrdiff_t>(length));
    writeSocket(socket, reinterpret_cast<const char*>(reply.data()), static_cast<uint32_t>(reply.size()));
    closeSocket(socket);
}

AuthResult authenticateWithPassword(uint64_t socket, uint8_t length, const HandshakeBounds& bounds) {
    using namespace server_handshake_detail;
    if (length == 0) return AuthResult::fail(Code::LoginProtocolError, "empty login");
    uint8_t nameLength;
    if (!read(socket, &nameLength, 1, bounds)) return AuthResult::fail(Code::LoginProtocolError, "incomplete login");
    // A name that leaves no room for the password is malformed.
    if (nameLength >= length) return AuthResult::fail(Code::LoginProtocolError, "malformed login");
    std::string name, password;
    if (!readCutText(socket, nameLength, name, bounds))
        return AuthResult::fail(Code::LoginProtocolError, "incomplete login");
    // `length` counts the name's length byte, the name and the password: 12 with a name of 5
    // leaves 6. The check above keeps the difference from going below zero, which would wrap to a
    // huge count.
    if (!readCutText(socket, uint32_t(length - nameLength - 1), password, bounds))
        return AuthResult::fail(Code::LoginProtocolError, "incomplete login", name);
    // A name no account can have costs no hash.
    if (!UserDB::usernameRefusal(name).empty())
        return AuthResult::fail(Code::WrongCredentials, "not a valid user name", name);
    // At most so many hashes at once, whatever the attempts: each takes its
    // 16 MiB and a core. Unknown names are hashed the same way.
    UserDB::User user;
    bool matched = false;
    auto check = [&] { matched = userDB.startSession(name, password, user); };
    if (bounds.hashes ? !bounds.hashes->run(check) : (check(), false)) {
        AuthResult busy = AuthResult::fail(Code::WrongCredentials, "the server is busy with other logins", name);
        busy.busy = true;
        return busy;
    }
    // The account's state is looked at only after the password matched, so a ban or a pending
    // approval is told only to someone who knows the password.
    if (!matched) return AuthResult::fail(Code::WrongCredentials, "wrong user name or password", name);
    if (user.state == UserDB::UserState::Banned) return AuthResult::fail(Code::Banned, "banned", name);
    if (user.state == UserDB::UserState::AwaitingApproval)
        return AuthResult::fail(Code::AwaitingApproval, "awaiting approval", name);
    return AuthResult::success(name, user.sessionId, user.permissions);
}

AuthResult authenticateWithSession(uint64_t socket, uint8_t length, const HandshakeBounds& bounds) {
    using namespace server_handshake_detail;
    // The id takes 32 bytes and the name needs at least one: a length of 40 leaves a name of 8. A
    // smaller length would wrap in the subtraction below.
    if (length <= 32) return AuthResult::fail(Code::LoginProtocolError, "malformed session login");
    UserDB::SessionID id;
    std::string name;
    if (!read(socket, id.bytes, 32, bounds) || !readCutText(socket, uint32_t(length - 32), name, bounds))
        return AuthResult::fail(Code::LoginProtocolError, "incomplete session login");
    if (!UserDB::usernameRefusal(name).empty())
        return AuthResult::fail(Code::SessionRefused, "not a valid user name", name);
    UserDB::User user;
    // The user is filled in by the first call, so it has to come first. A session is still good in
    // the very second it expires, and whichever test fails, the client gets the same answer. No
    // password is hashed, so the pool is not needed.
    if (userDB.getUserInfo(name, user) && user.state == UserDB::UserState::SessionStarted &&
        user.sessionExpiry >= userDB.currentTime() && user.sessionId == id)
        return AuthResult::success(name, id, user.permissions);
    return AuthResult::fail(Code::SessionRefused, "session refused", name);
}

// The client has to read the fields in this order. Parts of varying size are serialized on their
// own first, because their length goes ahead of them.
std::vector<uint8_t> buildLoginReply(ServerWorld& world, const Player& player, const UserDB::SessionID& sessionId) {
    std::vector<uint8_t> out;
    serializeInto(out, sessionId, world.getWeather().getNode().getSeed(), world.getWorldTime(), player.getId());
    std::vector<uint8_t> state;
    player.serializeState(state);
    serializeInto(out, static_cast<uint32_t>(state.size()));
    out.insert(out.end(), state.begin(), state.end());
    for (const std::string& name : world.getBlockTable()) {
        size_t length = std::min<size_t>(name.size(), 255);
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), name.begin(), name.begin() + static_cast<ptrdiff_t>(length));
    }
    // A zero length ends the block names, so a name in the table has to have at least one byte.
    out.push_back(0);
    std::vector<uint8_t> belts;
    world.serializeBeltViews(belts);
    serializeInto(out, static_cast<uint32_t>(world.getTimeOfDay()), static_cast<uint32_t>(belts.size()));
    out.insert(out.end(), belts.begin(), belts.end());
    return out;
}

void finishLogin(ServerWorld& world, uint64_t socket, const AuthResult& result) {
    using namespace server_handshake_detail;
    // A login that arrives while the server shuts down gets no answer.
    if (world.isClosing()) {
        closeSocket(socket);
        return;
    }
    // The connection's two threads start before the player joins: when the
    // process can start no more, the login is refused and nothing else
    // changes. The receiving thread waits for its player, and ends at once
    // when it gets none.
    std::shared_ptr<Messenger> messenger;
    // Should this function be left before a value is set, the promise breaks, and the waiting
    // thread catches that and ends without a player.
    std::promise<std::shared_ptr<Player>> handOver;
    try {
        messenger = std::make_shared<Messenger>(socket);
        std::thread([name = result.userName, joined = handOver.get_future()]() mutable {
            std::shared_ptr<Player> player;
            try {
                player = joined.get();
            } catch (const std::future_error&) {
            }
            if (player) receivingThread(std::move(name), std::move(player));
        }).detach();
    } catch (const std::system_error& error) {
        logRefusedLogin(socket, result.userName,
                        formatString("no thread could be started for the connection ($+)", error.what()),
                        HandshakeBounds{});
        writeGreeting(socket, Code::LoginProtocolError);
        // The messenger owns the socket once made; its idle thread wrote nothing yet.
        if (messenger)
            messenger->disconnect();
        else
            closeSocket(socket);
        return;
    }
    std::shared_ptr<Player> player = world.addPlayer(result.userName, result.permissions);
    // The name is already in the world. The null player releases the waiting receiving thread, and
    // the address is read before the disconnect.
    if (!player) {
        handOver.set_value(nullptr);
        std::string address = getSocketRemoteAddr(socket);
        writeGreeting(socket, Code::AlreadyLoggedIn);
        messenger->disconnect();
        Log::error(formatString("User '$+' attempted duplicate login from $+!", result.userName, address));
        return;
    }
    Log::info(formatString("User '$+' logged in from $+.", result.userName, getSocketRemoteAddr(socket)));
    // The greeting and the reply go out through the messenger's queue, ahead
    // of every frame: the main thread never waits on a client that does not
    // read.
    Protocol::GreetingHeader greeting(Code::LoginAccepted);
    std::vector<uint8_t> reply(reinterpret_cast<const uint8_t*>(&greeting),
                               reinterpret_cast<const uint8_t*>(&greeting) + sizeof greeting);
    std::vector<uint8_t> stream = buildLoginReply(world, *player, result.sessionId);
    reply.insert(reply.end(), stream.begin(), stream.end());
    // Queued before the player gets the messenger, so nothing sent by way of the player can
    // overtake the reply.
    messenger->sendUnframed(std::move(reply));
    world.sendCreateEntityMessageToClients(player);
    player->setMessenger(messenger);
    world.sendEntitiesOnLogin(*player);
    for (int slot = 0; slot < Player::equipmentSlots; ++slot) player->reattachGadget(slot);
    // Comes last: the client's messages are received only once the player has its messenger and
    // the login's own messages have been sent.
    handOver.set_value(player);
}
