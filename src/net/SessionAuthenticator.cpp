#include "net/SessionAuthenticator.h"

#include "net/Socket.h"

bool SessionAuthenticator::sendGreetingPayload(uint64_t socket) {
    // The payload's length byte must count every byte that follows it.
    if (userName.size() + 32 > 255) return false;
    const char head[2] = {1, static_cast<char>(userName.size() + 32)};
    return writeSocket(socket, head, 2) &&
           writeSocket(socket, reinterpret_cast<const char*>(sessionId.bytes), sizeof sessionId.bytes) &&
           writeSocket(socket, userName.data(), static_cast<uint32_t>(userName.size()));
}
