#include "net/PasswordAuthenticator.h"

#include "net/Socket.h"

bool PasswordAuthenticator::sendGreetingPayload(uint64_t socket) {
    // The payload's length byte must count every byte that follows it.
    if (userName.size() + password.size() + 1 > 255) return false;
    const char head[3] = {2, static_cast<char>(userName.size() + password.size() + 1),
                          static_cast<char>(userName.size())};
    return writeSocket(socket, head, 3) &&
           writeSocket(socket, userName.data(), static_cast<uint32_t>(userName.size())) &&
           writeSocket(socket, password.data(), static_cast<uint32_t>(password.size()));
}
