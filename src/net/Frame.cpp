#include "net/Frame.h"

#include <cstring>

#include "core/Compression.h"
#include "net/Socket.h"

namespace Frame {

bool prepare(Protocol::MessageType type, std::vector<uint8_t>& payload, uint8_t& typeByte) {
    if (payload.size() > Protocol::maxPayloadLength) return false;
    typeByte = static_cast<uint8_t>(type) & 0x7F;
    if (payload.size() > Protocol::compressionThreshold) {
        std::vector<uint8_t> compressed;
        compressBytes(payload, compressed, 6);
        if (compressed.size() < payload.size()) {
            payload = std::move(compressed);
            typeByte |= Protocol::compressedFlag;
        }
    }
    return true;
}

void append(std::vector<uint8_t>& out, uint8_t typeByte, const uint8_t* payload, uint16_t length) {
    // One growth for header and payload: a step appends thousands of frames.
    const size_t at = out.size();
    out.resize(at + Protocol::frameHeaderSize + length);
    uint8_t* frame = out.data() + at;
    frame[0] = typeByte;
    frame[1] = static_cast<uint8_t>(length);
    frame[2] = static_cast<uint8_t>(length >> 8);
    if (length) std::memcpy(frame + Protocol::frameHeaderSize, payload, length);
}

ReadResult read(uint64_t socket, Protocol::MessageType& type, std::vector<uint8_t>& payload) {
    uint8_t header[Protocol::frameHeaderSize];
    if (!readSocket(socket, reinterpret_cast<char*>(header), sizeof header)) return ReadResult::Disconnected;
    uint16_t length = static_cast<uint16_t>(header[1] | header[2] << 8);
    payload.resize(length);
    if (length && !readSocket(socket, reinterpret_cast<char*>(payload.data()), length))
        return ReadResult::Disconnected;
    type = static_cast<Protocol::MessageType>(header[0] & 0x7F);
    if (header[0] & Protocol::compressedFlag) {
        std::vector<uint8_t> inflated;
        if (!uncompressBytes(payload, inflated, Protocol::maxPayloadLength)) return ReadResult::Corrupt;
        payload = std::move(inflated);
    }
    return ReadResult::Ok;
}

} // namespace Frame
