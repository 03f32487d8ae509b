#pragma once
// Log-in with a user name and a password, sent in the connection greeting.
#include <string>
#include <utility>

#include "net/Authenticator.h"

class PasswordAuthenticator : public Authenticator {
public:
    PasswordAuthenticator(std::string userName, std::string password)
        : userName(std::move(userName)), password(std::move(password)) {}

    const std::string& getUserName() const { return userName; }
    const std::string& getPassword() const { return password; }

private:
    std::string userName;
    std::string password;
};
