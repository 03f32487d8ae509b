#pragma once
// The sending side of one connection after the login, the same on both
// ends: a server holds one per connected player, a client one in its remote
// world. Each sender builds a message's payload and hands it to sendRaw.
// The framing, compression and socket writer are not here yet: a finished
// message goes to the output function given at construction.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "net/Protocol.h"
#include "serial/SerialCodec.h"

class Messenger {
public:
    using Output = std::function<void(Protocol::MessageType type, std::vector<uint8_t> payload)>;

    explicit Messenger(Output output);

    // One message; a payload over 65535 bytes stops the process.
    void sendRaw(Protocol::MessageType type, const void* data, uint64_t length);
    // The values one after another in the binary codec, as one message.
    template <typename... Args>
    void sendSerial(Protocol::MessageType type, const Args&... args) {
        std::vector<uint8_t> bytes;
        (SerialCodec<Args>::encode(bytes, args), ...);
        send(type, std::move(bytes));
    }
    void sendEmpty(Protocol::MessageType type) { sendRaw(type, nullptr, 0); }

    // Message 5: the entity id, then the entity's message.
    void sendEntityMessage(uint64_t id, const void* bytes, uint64_t length);
    // Message 9: each colour component (0 to 1) as the low byte of
    // int(c x 255), then the text.
    void sendChat(const std::string& text, glm::vec3 colour);

private:
    // Hands a finished payload on; over 65535 bytes stops the process.
    void send(Protocol::MessageType type, std::vector<uint8_t>&& payload);

    Output output;
};
