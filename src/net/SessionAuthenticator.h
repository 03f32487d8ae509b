#pragma once
// Log-in with a user name and the session id the server gave at an earlier
// password login.
#include <string>
#include <utility>

#include "net/Authenticator.h"
#include "net/UserDB.h"

class SessionAuthenticator : public Authenticator {
public:
    SessionAuthenticator(std::string userName, UserDB::SessionID sessionId)
        : userName(std::move(userName)), sessionId(sessionId) {}

    // Kind 1, the length byte (name + 32), the id, the name. False, writing
    // nothing, for a name over 223 bytes.
    bool sendGreetingPayload(uint64_t socket) override;
    std::string getUserName() override { return userName; }
    std::optional<std::string> payloadLengthError() override;
    const UserDB::SessionID& getSessionId() const { return sessionId; }

private:
    std::string userName;
    UserDB::SessionID sessionId;
};
