#include "net/Messenger.h"

#include <cstring>

#include "core/Format.h"
#include "core/Log.h"

Messenger::Messenger(Output output) : output(std::move(output)) {}

void Messenger::sendRaw(Protocol::MessageType type, const void* data, uint64_t length) {
    if (length > 65535) crash(formatString("sendRaw: message too big ($+ bytes)", length));
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> payload;
    if (length) payload.assign(bytes, bytes + length);
    if (output) output(type, std::move(payload));
}

void Messenger::sendEntityMessage(uint64_t id, const void* bytes, uint64_t length) {
    std::vector<uint8_t> payload;
    SerialCodec<uint64_t>::encode(payload, id);
    const auto* from = static_cast<const uint8_t*>(bytes);
    if (length) payload.insert(payload.end(), from, from + length);
    sendRaw(Protocol::MessageType::EntityMessage, payload.data(), payload.size());
}

void Messenger::sendChat(const std::string& text, glm::vec3 colour) {
    std::vector<uint8_t> payload(3 + text.size());
    for (int c = 0; c < 3; ++c) payload[c] = static_cast<uint8_t>(static_cast<int>(colour[c] * 255.0f));
    if (!text.empty()) std::memcpy(payload.data() + 3, text.data(), text.size());
    sendRaw(Protocol::MessageType::Chat, payload.data(), payload.size());
}
