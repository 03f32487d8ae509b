/*
 * Carries a login or a registration over one new socket and turns the ways it can end into a title
 * and text for the screen. Both calls check the credential lengths before connecting, write a
 * greeting, read the server's header back and branch on its code. An accepted login goes on to
 * read a longer reply from the same socket in a fixed order of fields, and hands the open socket
 * to its caller. A registration reads one short text and closes. Once connected, the failing paths
 * close the socket before they return.
 */
#include "net/ClientLogin.h"

#include <cstring>

#include "core/Format.h"
#include "net/Authenticator.h"
#include "net/ServerSession.h"
#include "net/Socket.h"

namespace client_login_detail {

using Code = Protocol::ServerGreetingCode;

// Leaves the kind at its default, Message; a caller that wants another screen sets it afterwards,
// as the refused session does.
LoginOutcome message(std::string title, std::string text) {
    LoginOutcome outcome;
    outcome.title = std::move(title);
    outcome.text = std::move(text);
    return outcome;
}

std::string versionsText(Version server) {
    return formatString("Your version: $+\nServer version: $+", Version::ofThisBuild, server);
}

// The value is filled with raw bytes and no conversion, so T must be trivially copyable and match
// the server's size and byte order.
template<typename T>
bool readValue(uint64_t socket, T& value) {
    return readSocket(socket, reinterpret_cast<char*>(&value), sizeof value);
}

// `count` bytes into `out`, grown as they arrive, so that a claimed length
// costs memory only when its bytes really come.
bool readBytes(uint64_t socket, uint32_t count, std::vector<uint8_t>& out) {
    // For a count of 150000 the buffer grows to 65536, 131072 and then 150000 bytes. After a
    // failed read it keeps what came so far plus the unfilled last piece, so its contents are of
    // use only when the result is true.
    out.clear();
    constexpr uint32_t piece = 64 * 1024;
    while (count > 0) {
        uint32_t n = std::min(count, piece);
        size_t at = out.size();
        out.resize(at + n);
        if (!readSocket(socket, reinterpret_cast<char*>(out.data() + at), n)) return false;
        count -= n;
    }
    return true;
}

// The login reply after the accepting greeting, into `data`.
bool readLoginReply(uint64_t socket, RemoteWorld::ConnectionData& data, UserDB::SessionID& id,
                    const std::string& address, const std::string& userName) {
    if (!readValue(socket, id.bytes)) return false;
    // Remembered before anything else can fail.
    setServerSession(address, userName, id);
    uint32_t size;
    // The short-circuiting keeps the reads in wire order and tests the claimed size against its
    // cap before readBytes starts on it.
    if (!readValue(socket, data.weatherSeed) || !readValue(socket, data.worldTime) ||
        !readValue(socket, data.playerId) || !readValue(socket, size) || size > maxLoginPlayerData ||
        !readBytes(socket, size, data.playerData))
        return false;
    // Each block name is a length byte followed by that many bytes, and a zero length ends the
    // list.
    while (true) {
        uint8_t length;
        if (!readValue(socket, length)) return false;
        if (length == 0) break;
        // Tested after the terminator, so exactly 65536 names still pass, while one more fails the
        // login.
        if (data.blockTable.size() >= maxLoginBlockNames) return false;
        std::string name(length, '\0');
        if (!readSocket(socket, name.data(), length)) return false;
        // A name is cut at its first zero byte. The full length has been read by then, so the
        // stream stays in step for the next one.
        size_t zero = name.find('\0');
        if (zero != std::string::npos) name.resize(zero);
        data.blockTable.push_back(std::move(name));
    }
    // The size variable is reused, now for the belt views, with their own cap.
    return readValue(socket, data.timeOfDay) && readValue(socket, size) && size <= maxLoginBeltViews &&
           readBytes(socket, size, data.beltViews);
}

} // namespace client_login_detail

std::optional<std::string> credentialLengthError(CredentialGreeting greeting, const std::string& userName,
                                                 const std::string& password) {
    switch (greeting) {
    case CredentialGreeting::PasswordLogin:
        // The 1 is the name's own length byte: a name of 200 bytes leaves room for a password of
        // 54 (200 + 54 + 1 = 255), and 55 is refused.
        if (userName.size() + password.size() + 1 > 255)
            return "The user name and the password are too long: at most 254 bytes together.";
        return std::nullopt;
    case CredentialGreeting::SessionLogin:
        if (userName.size() + 32 > 255) return "The user name is too long: at most 223 bytes.";
        return std::nullopt;
    case CredentialGreeting::Registration: {
        // Both lengths are judged before answering, so that one message can name both.
        const bool nameTooLong = userName.size() > 255, passwordTooLong = password.size() > 255;
        if (nameTooLong && passwordTooLong)
            return "The user name and the password are too long: at most 255 bytes each.";
        if (nameTooLong) return "The user name is too long: at most 255 bytes.";
        if (passwordTooLong) return "The password is too long: at most 255 bytes.";
        return std::nullopt;
    }
    }
    return std::nullopt;
}

LoginOutcome connectToServer(const std::string& address, Authenticator& authenticator) {
    using namespace client_login_detail;
    if (std::optional<std::string> tooLong = authenticator.payloadLengthError())
        return message("Could not log in", *tooLong);
    std::string error;
    uint64_t socket = connectSocket(address, error);
    if (socket == invalidSocket) return message("Could not connect", error);
    Protocol::GreetingHeader hello(Protocol::ClientGreetingCode::Login);
    Protocol::GreetingHeader answer;
    // A server that refuses at the greeting's header (another build) answers and closes without reading
    // the rest, so writing the rest can fail although the answer is already here: it is read either way.
    const bool sent = writeSocket(socket, reinterpret_cast<const char*>(&hello), sizeof hello) &&
                      authenticator.sendGreetingPayload(socket);
    // An accepting answer does not count if the greeting was not written in full. Another code is
    // still reported after a failed write, which is how a refusal reaches the player.
    if (!readValue(socket, answer) || (!sent && answer.code == static_cast<uint8_t>(Code::LoginAccepted))) {
        closeSocket(socket);
        return message("Could not connect", "Server disconnected.");
    }
    // Only past this test are the answer's code and version turned into messages.
    if (!answer.isValid()) {
        closeSocket(socket);
        return message("Server error", "Invalid server greeting.");
    }
    if (answer.code != static_cast<uint8_t>(Code::LoginAccepted)) {
        // None of the refusals below reads anything more, so the socket can go before the switch.
        closeSocket(socket);
        switch (static_cast<Code>(answer.code)) {
        case Code::LoginProtocolError: return message("Server error", "Login protocol error.");
        case Code::IncompatibleVersion: return message("Incompatible server", versionsText(answer.getVersion()));
        case Code::SessionRefused: {
            LoginOutcome outcome = message("", "Session expired. Please enter your password.");
            outcome.kind = LoginOutcome::Kind::LoginScreen;
            return outcome;
        }
        case Code::WrongCredentials: return message("Could not log in", "Wrong username or password.");
        case Code::Banned: return message("Could not log in", "You are banned from this server.");
        case Code::AwaitingApproval:
            return message("Could not log in", "Your account is awaiting approval from an admin.");
        case Code::AlreadyLoggedIn:
            return message("Could not log in", "You are already logged into this server.\nLog off being trying to "
                                               "connect from another machine.");
        default: return message("Server error", formatString("Unrecognized greeting code: $+", int(answer.code)));
        }
    }
    LoginOutcome outcome;
    // Set before the reply is read, because readLoginReply remembers the session id under this
    // name.
    outcome.connection.playerName = authenticator.getUserName();
    UserDB::SessionID id;
    // A reply that breaks off drops the half-filled connection, but a session id that had already
    // arrived stays remembered.
    if (!readLoginReply(socket, outcome.connection, id, address, outcome.connection.playerName)) {
        closeSocket(socket);
        return message("Could not connect", "Server disconnected.");
    }
    // Connected is set only once the whole reply is in. From here the socket belongs to the
    // caller, who has to close it.
    outcome.kind = LoginOutcome::Kind::Connected;
    outcome.connection.socket = socket;
    return outcome;
}

RegistrationOutcome registerOnServer(const std::string& address, const std::string& userName,
                                     const std::string& password) {
    using namespace client_login_detail;
    // Finished ends the registering screen, with the accept icon only for a created account.
    auto finished = [](bool accepted, std::string title, std::string text) {
        return RegistrationOutcome{RegistrationOutcome::Kind::Finished, accepted, std::move(title), std::move(text)};
    };
    // Used where the conversation itself broke: a lost connection or an invalid header.
    auto shown = [](std::string title, std::string text) {
        return RegistrationOutcome{RegistrationOutcome::Kind::Message, false, std::move(title), std::move(text)};
    };
    if (std::optional<std::string> tooLong = credentialLengthError(CredentialGreeting::Registration, userName, password))
        return finished(false, "Could not register", *tooLong);
    std::string error;
    uint64_t socket = connectSocket(address, error);
    if (socket == invalidSocket) return finished(false, "Could not connect", error);
    std::vector<char> request(8);
    Protocol::GreetingHeader hello(Protocol::ClientGreetingCode::Register);
    // Relies on the header being 8 bytes. The request is the header, both length bytes, the name
    // and the password: "ann" with "secret" makes 8 + 2 + 3 + 6 = 19 bytes.
    std::memcpy(request.data(), &hello, 8);
    // The length check above keeps both sizes within 255, so the narrowing casts lose nothing.
    request.push_back(static_cast<char>(userName.size()));
    request.push_back(static_cast<char>(password.size()));
    request.insert(request.end(), userName.begin(), userName.end());
    request.insert(request.end(), password.begin(), password.end());
    Protocol::GreetingHeader answer;
    if (!writeSocket(socket, request.data(), static_cast<uint32_t>(request.size())) || !readValue(socket, answer)) {
        closeSocket(socket);
        return shown("Could not connect", "Server disconnected.");
    }
    if (!answer.isValid()) {
        closeSocket(socket);
        return shown("Server error", "Invalid server greeting.");
    }
    auto code = static_cast<Code>(answer.code);
    if (code == Code::IncompatibleVersion) {
        closeSocket(socket);
        return finished(false, "Incompatible server", versionsText(answer.getVersion()));
    }
    // Only these two codes are followed by a text, so any other must be turned away before the
    // reads below.
    if (code != Code::AccountCreated && code != Code::AccountRefused) {
        closeSocket(socket);
        return finished(false, "Server error", formatString("Unrecognized greeting code: $+", int(answer.code)));
    }
    uint8_t length;
    std::string text;
    // The comma operator sizes the text before the read fills it. A length of 0 skips the read and
    // leaves the text empty, which is no failure.
    if (!readValue(socket, length) || (text.assign(length, '\0'), length && !readSocket(socket, text.data(), length))) {
        closeSocket(socket);
        return shown("Could not connect", "Server disconnected.");
    }
    closeSocket(socket);
    // The text ends at its first zero byte, if it has one.
    size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    if (code == Code::AccountCreated) {
        setServerSession(address, userName, UserDB::SessionID{});
        return finished(true, "Account created", text);
    }
    return finished(false, "Could not register", text);
}
