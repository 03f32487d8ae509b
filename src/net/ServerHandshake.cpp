#include "net/ServerHandshake.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "core/Format.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "entities/Player.h"
#include "net/Messenger.h"
#include "net/PlayerConnection.h"
#include "net/Server.h"
#include "net/ServerWorld.h"
#include "net/Socket.h"

namespace server_handshake_detail {

using Code = Protocol::ServerGreetingCode;

void writeGreeting(uint64_t socket, Code code) {
    Protocol::GreetingHeader greeting(code);
    writeSocket(socket, reinterpret_cast<const char*>(&greeting), sizeof greeting);
}

void refuse(uint64_t socket, Code code) {
    writeGreeting(socket, code);
    closeSocket(socket);
}

// Reads `count` bytes as text cut at its first zero byte.
bool readCutText(uint64_t socket, uint32_t count, std::string& out) {
    out.assign(count, '\0');
    if (count && !readSocket(socket, out.data(), count)) return false;
    size_t zero = out.find('\0');
    if (zero != std::string::npos) out.resize(zero);
    return true;
}

} // namespace server_handshake_detail

void handleConnection(uint64_t socket) {
    using namespace server_handshake_detail;
    connectionThreadStarted();
    struct Ended {
        ~Ended() { connectionThreadEnded(); }
    } ended;
    Protocol::GreetingHeader greeting;
    if (!readSocket(socket, reinterpret_cast<char*>(&greeting), sizeof greeting) || !greeting.isValid()) {
        closeSocket(socket);
        return;
    }
    switch (greeting.code) {
    case static_cast<uint8_t>(Protocol::ClientGreetingCode::Ping): {
        // Answered whatever the client's version.
        uint8_t answer[8 + 32] = {};
        Protocol::GreetingHeader reply(Code::PingAnswer);
        std::memcpy(answer, &reply, 8);
        std::memcpy(answer + 8, settings.motto.data(), std::min<size_t>(settings.motto.size(), 32));
        writeSocket(socket, reinterpret_cast<const char*>(answer), sizeof answer);
        closeSocket(socket);
        return;
    }
    case static_cast<uint8_t>(Protocol::ClientGreetingCode::Login):
        respondToLogin(socket, greeting.getVersion());
        return;
    case static_cast<uint8_t>(Protocol::ClientGreetingCode::Register):
        respondToRegistration(socket, greeting.getVersion());
        return;
    default:
        if (greeting.getVersion() == Version::ofThisBuild)
            closeSocket(socket);
        else
            refuse(socket, Code::IncompatibleVersion);
    }
}

void respondToLogin(uint64_t socket, Version clientVersion) {
    using namespace server_handshake_detail;
    if (clientVersion != Version::ofThisBuild) {
        refuse(socket, Code::IncompatibleVersion);
        return;
    }
    uint8_t head[2];
    if (!readSocket(socket, reinterpret_cast<char*>(head), 2)) {
        closeSocket(socket);
        return;
    }
    AuthResult result = head[0] == 1   ? authenticateWithSession(socket, head[1])
                        : head[0] == 2 ? authenticateWithPassword(socket, head[1])
                                       : AuthResult::fail(Code::LoginProtocolError);
    if (!result.ok) {
        refuse(socket, static_cast<Code>(result.code));
        return;
    }
    serverCommandQueue.add([socket, result](ServerWorld& world) { finishLogin(world, socket, result); });
}

void respondToRegistration(uint64_t socket, Version clientVersion) {
    using namespace server_handshake_detail;
    if (clientVersion != Version::ofThisBuild) {
        refuse(socket, Code::IncompatibleVersion);
        return;
    }
    uint8_t lengths[2];
    std::string name, password;
    if (!readSocket(socket, reinterpret_cast<char*>(lengths), 2) || !readCutText(socket, lengths[0], name) ||
        !readCutText(socket, lengths[1], password)) {
        closeSocket(socket);
        return;
    }
    UserDB::CreateUserResult result = userDB.createUser(name, password, false);
    std::string address = getSocketRemoteAddr(socket);
    if (result.ok)
        Log::info(formatString("Created account for '$+' from $+: $+", name, address, result.message));
    else
        Log::error(formatString("Refused account for '$+' from $+: $+", name, address, result.message));
    Protocol::GreetingHeader greeting(result.ok ? Code::AccountCreated : Code::AccountRefused);
    std::vector<uint8_t> reply(reinterpret_cast<const uint8_t*>(&greeting),
                               reinterpret_cast<const uint8_t*>(&greeting) + sizeof greeting);
    size_t length = std::min<size_t>(result.message.size(), 255);
    reply.push_back(static_cast<uint8_t>(length));
    reply.insert(reply.end(), result.message.begin(), result.message.begin() + static_cast<ptrdiff_t>(length));
    writeSocket(socket, reinterpret_cast<const char*>(reply.data()), static_cast<uint32_t>(reply.size()));
    closeSocket(socket);
}

AuthResult authenticateWithPassword(uint64_t socket, uint8_t length) {
    using namespace server_handshake_detail;
    if (length == 0) return AuthResult::fail(Code::LoginProtocolError);
    uint8_t nameLength;
    if (!readSocket(socket, reinterpret_cast<char*>(&nameLength), 1)) return AuthResult::fail(Code::LoginProtocolError);
    // A name that leaves no room for the password is malformed.
    if (nameLength >= length) return AuthResult::fail(Code::LoginProtocolError);
    std::string name, password;
    if (!readCutText(socket, nameLength, name) || !readCutText(socket, uint32_t(length - nameLength - 1), password))
        return AuthResult::fail(Code::LoginProtocolError);
    UserDB::User user;
    if (!userDB.startSession(name, password, user)) return AuthResult::fail(Code::WrongCredentials);
    if (user.state == UserDB::UserState::Banned) return AuthResult::fail(Code::Banned);
    if (user.state == UserDB::UserState::AwaitingApproval) return AuthResult::fail(Code::AwaitingApproval);
    return AuthResult::success(name, user.sessionId, user.permissions);
}

AuthResult authenticateWithSession(uint64_t socket, uint8_t length) {
    using namespace server_handshake_detail;
    if (length <= 32) return AuthResult::fail(Code::LoginProtocolError);
    UserDB::SessionID id;
    std::string name;
    if (!readSocket(socket, reinterpret_cast<char*>(id.bytes), 32) || !readCutText(socket, uint32_t(length - 32), name))
        return AuthResult::fail(Code::LoginProtocolError);
    UserDB::User user;
    if (userDB.getUserInfo(name, user) && user.state == UserDB::UserState::SessionStarted &&
        user.sessionExpiry >= userDB.currentTime() && user.sessionId == id)
        return AuthResult::success(name, id, user.permissions);
    return AuthResult::fail(Code::SessionRefused);
}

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
    std::shared_ptr<Player> player = world.addPlayer(result.userName, result.permissions);
    if (!player) {
        std::string address = getSocketRemoteAddr(socket);
        refuse(socket, Code::AlreadyLoggedIn);
        Log::error(formatString("User '$+' attempted duplicate login from $+!", result.userName, address));
        return;
    }
    Log::info(formatString("User '$+' logged in from $+.", result.userName, getSocketRemoteAddr(socket)));
    // The greeting and the reply go out through the messenger's queue, ahead
    // of every frame: the main thread never waits on a client that does not
    // read.
    auto messenger = std::make_shared<Messenger>(socket);
    Protocol::GreetingHeader greeting(Code::LoginAccepted);
    std::vector<uint8_t> reply(reinterpret_cast<const uint8_t*>(&greeting),
                               reinterpret_cast<const uint8_t*>(&greeting) + sizeof greeting);
    std::vector<uint8_t> stream = buildLoginReply(world, *player, result.sessionId);
    reply.insert(reply.end(), stream.begin(), stream.end());
    messenger->sendUnframed(std::move(reply));
    world.sendCreateEntityMessageToClients(player);
    player->setMessenger(messenger);
    world.forEachEntity([&](std::shared_ptr<Entity> entity) {
        if (entity != player) messenger->sendCreateEntityMessage(*entity);
    });
    for (int slot = 0; slot < Player::equipmentSlots; ++slot) player->reattachGadget(slot);
    std::thread(receivingThread, result.userName, player).detach();
}
