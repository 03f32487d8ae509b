#pragma once
// How a client proves who it is when it connects to a server: the login
// payload it writes right after its greeting.
#include <cstdint>
#include <optional>
#include <string>

class Authenticator {
public:
    virtual ~Authenticator() = default;
    // Writes the login payload; false at the first failed write.
    virtual bool sendGreetingPayload(uint64_t socket) = 0;
    virtual std::string getUserName() = 0;
    // What of the payload is too long to be sent, as the player reads it;
    // no value when it fits.
    virtual std::optional<std::string> payloadLengthError() { return std::nullopt; }
};
