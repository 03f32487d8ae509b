/*
 * Turns a message into the bytes of one frame and back. A sender calls prepare first, which may
 * replace the payload, then append with the type byte it gave and the payload's new size. On the
 * other end read takes one frame off the socket and undoes both steps.
 */
#include "net/Frame.h"

#include <algorithm>
#include <cstring>

#include "core/Compression.h"
#include "net/Socket.h"

namespace Frame {

bool prepare(Protocol::MessageType type, std::vector<uint8_t>& payload, uint8_t& typeByte) {
    if (payload.size() > Protocol::maxPayloadLength) return false;
    // Bit 7 starts clear, so it is set only where the payload really was replaced by its
    // compressed form.
    typeByte = static_cast<uint8_t>(type) & 0x7F;
    if (payload.size() > Protocol::compressionThreshold) {
        std::vector<uint8_t> compressed;
        compressBytes(payload, compressed, compressionLevel);
        // An equal size stays plain: 300 bytes that compress to 300 travel as they are, without
        // the flag.
        if (compressed.size() < payload.size()) {
            payload = std::move(compressed);
            typeByte |= Protocol::compressedFlag;
        }
    }
    return true;
}

void append(std::vector<uint8_t>& out, uint8_t typeByte, const uint8_t* payload, uint16_t length) {
    append(out, typeByte, payload, length, nullptr, 0);
}

void append(std::vector<uint8_t>& out, uint8_t typeByte, const uint8_t* head, uint16_t headLength,
            const uint8_t* rest, uint16_t restLength) {
    const size_t length = size_t(headLength) + restLength;
    // One growth for header and payload (a step appends thousands of
    // frames), and the bytes copied in without clearing them first.
    const size_t needed = out.size() + Protocol::frameHeaderSize + length;
    // At least doubling keeps appends cheap: with a capacity of 1000 and 1003 needed, 2000 are
    // reserved.
    if (needed > out.capacity()) out.reserve(std::max(needed, 2 * out.capacity()));
    // Low byte first: a length of 300 (0x012C) goes out as 2C 01. A sum above 65535 would lose its
    // upper bits here while every byte was still appended, and the reader would lose its place.
    const uint8_t header[Protocol::frameHeaderSize] = {typeByte, static_cast<uint8_t>(length),
                                                       static_cast<uint8_t>(length >> 8)};
    out.insert(out.end(), header, header + Protocol::frameHeaderSize);
    if (headLength) out.insert(out.end(), head, head + headLength);
    if (restLength) out.insert(out.end(), rest, rest + restLength);
}

ReadResult read(uint64_t socket, Protocol::MessageType& type, std::vector<uint8_t>& payload) {
    uint8_t header[Protocol::frameHeaderSize];
    if (!readSocket(socket, reinterpret_cast<char*>(header), sizeof header)) return ReadResult::Disconnected;
    uint16_t length = static_cast<uint16_t>(header[1] | header[2] << 8);
    payload.resize(length);
    // When this read fails, the payload has already been resized; after a failed header read it is
    // untouched.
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
