#include "net/Messenger.h"

#include <bit>
#include <cstring>

#include "core/Format.h"
#include "core/Log.h"

Messenger::Messenger(Output output) : output(std::move(output)) {}

void Messenger::sendRaw(Protocol::MessageType type, const void* data, uint64_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> payload;
    if (length) payload.assign(bytes, bytes + length);
    send(type, std::move(payload));
}

void Messenger::send(Protocol::MessageType type, std::vector<uint8_t>&& payload) {
    if (payload.size() > Protocol::maxPayloadLength)
        crash(formatString("sendRaw: message too big ($+ bytes)", payload.size()));
    if (output) output(type, std::move(payload));
}

void Messenger::sendEntityMessage(uint64_t id, const void* bytes, uint64_t length) {
    // Built in place, like the codec's little-endian id then the bytes.
    static_assert(std::endian::native == std::endian::little);
    std::vector<uint8_t> payload(8 + length);
    std::memcpy(payload.data(), &id, 8);
    if (length) std::memcpy(payload.data() + 8, bytes, length);
    send(Protocol::MessageType::EntityMessage, std::move(payload));
}

void Messenger::sendChat(const std::string& text, glm::vec3 colour) {
    std::vector<uint8_t> payload(3 + text.size());
    for (int c = 0; c < 3; ++c) payload[c] = static_cast<uint8_t>(static_cast<int>(colour[c] * 255.0f));
    if (!text.empty()) std::memcpy(payload.data() + 3, text.data(), text.size());
    send(Protocol::MessageType::Chat, std::move(payload));
}
