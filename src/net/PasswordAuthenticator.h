#pragma once
// Log-in with a user name and a password, sent in the connection greeting.
#include <string>
#include <utility>

#include "net/Authenticator.h"

class PasswordAuthenticator : public Authenticator {
public:
    PasswordAuthenticator(std::string userName, std::string password)
        : userName(std::move(userName)), password(std::move(password)) {}

    // Kind 2, the length byte (name + password + 1), the name's length, the
    // name, the password. False, writing nothing, when name and password
    // together exceed 254 bytes.
    bool sendGreetingPayload(uint64_t socket) override;
    std::string getUserName() override { return userName; }
    std::optional<std::string> payloadLengthError() override;
    const std::string& getPassword() const { return password; }

private:
    std::string userName;
    std::string password;
};
