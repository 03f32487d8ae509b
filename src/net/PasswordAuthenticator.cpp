/*
 * Checks the credential lengths, then writes the password log-in to the socket, stopping at the
 * first write that fails.
 */
#include "net/PasswordAuthenticator.h"

#include "net/ClientLogin.h"
#include "net/Socket.h"

std::optional<std::string> PasswordAuthenticator::payloadLengthError() {
    return credentialLengthError(CredentialGreeting::PasswordLogin, userName, password);
}

bool PasswordAuthenticator::sendGreetingPayload(uint64_t socket) {
    if (payloadLengthError()) return false;
    // The length check keeps both sums within one byte: a 4-byte name and a 6-byte password give
    // 2, 11, 4.
    const char head[3] = {2, static_cast<char>(userName.size() + password.size() + 1),
                          static_cast<char>(userName.size())};
    return writeSocket(socket, head, 3) &&
           writeSocket(socket, userName.data(), static_cast<uint32_t>(userName.size())) &&
           writeSocket(socket, password.data(), static_cast<uint32_t>(password.size()));
}
