/*
 * Writes the greeting of a log-in by session id to a socket, after checking that the user name
 * fits the one-byte length field.
 */
#include "net/SessionAuthenticator.h"

#include "net/ClientLogin.h"
#include "net/Socket.h"

std::optional<std::string> SessionAuthenticator::payloadLengthError() {
    return credentialLengthError(CredentialGreeting::SessionLogin, userName);
}

bool SessionAuthenticator::sendGreetingPayload(uint64_t socket) {
    if (payloadLengthError()) return false;
    // A 5-byte name gives 37; the longest allowed, 223 bytes, gives 255, the most the byte holds.
    const char head[2] = {1, static_cast<char>(userName.size() + 32)};
    return writeSocket(socket, head, 2) &&
           writeSocket(socket, reinterpret_cast<const char*>(sessionId.bytes), sizeof sessionId.bytes) &&
           writeSocket(socket, userName.data(), static_cast<uint32_t>(userName.size()));
}
