#pragma once
// The client's end of the connection greeting, as the connecting and
// registering screens run it on their worker threads: each call connects,
// greets, reads the server's answer and says what the screen shows next.
#include <optional>
#include <string>

#include "net/RemoteWorld.h"

class Authenticator;

struct LoginOutcome {
    enum class Kind : uint8_t {
        // A message screen with the title and text.
        Message,
        // The log-in screen, with the text above its form (the remembered
        // session was refused).
        LoginScreen,
        // Logged in: the connection holds the socket and the login reply.
        Connected,
    };
    Kind kind = Kind::Message;
    std::string title;
    std::string text;
    RemoteWorld::ConnectionData connection;
};

struct RegistrationOutcome {
    enum class Kind : uint8_t {
        // The registering screen finishes with an icon, title and text.
        Finished,
        // A message screen with the title and text.
        Message,
    };
    Kind kind = Kind::Message;
    // The accept icon (true) or the alert icon.
    bool accepted = false;
    std::string title;
    std::string text;
};

// The greetings that carry a user name. Their lengths travel in single bytes:
// a password login's counts the name's own length byte, the name and the
// password (254 bytes together), a session login's the 32-byte id and the
// name (a name of 223 bytes), and a registration has one for the name and one
// for the password (255 bytes each).
enum class CredentialGreeting : uint8_t { PasswordLogin, SessionLogin, Registration };
// What of the name and password is too long for the greeting, as the forms
// and the connecting screens show it; no value when both fit.
std::optional<std::string> credentialLengthError(CredentialGreeting greeting, const std::string& userName,
                                                 const std::string& password = {});

// A login at the address with the authenticator's payload; a payload too long
// to be sent is refused before connecting. An accepted login's session id is
// remembered for the address and user name at once.
LoginOutcome connectToServer(const std::string& address, Authenticator& authenticator);
// A registration request; a created account is remembered with no session.
// A name or password too long to be sent is refused before connecting.
RegistrationOutcome registerOnServer(const std::string& address, const std::string& userName,
                                     const std::string& password);

// Caps on what a login reply may claim before its bytes arrive.
constexpr uint32_t maxLoginPlayerData = 16u << 20;
constexpr uint32_t maxLoginBeltViews = 64u << 20;
constexpr size_t maxLoginBlockNames = 1u << 16;
