#pragma once
// One framed message on the wire: the type byte (bit 7 set when the payload
// is zlib-compressed), the payload length as a u16, then the payload. The
// sender compresses payloads above 256 bytes when that makes them smaller;
// every reader undoes it before the payload is looked at.
#include <cstdint>
#include <vector>

#include "net/Protocol.h"

namespace Frame {

// The zlib level payloads travel at.
constexpr int compressionLevel = 6;

// Makes the payload as it travels: compressed (and `typeByte` with bit 7)
// when it is longer than 256 bytes and compression makes it smaller. False,
// changing nothing, when the payload is longer than a frame can carry.
bool prepare(Protocol::MessageType type, std::vector<uint8_t>& payload, uint8_t& typeByte);
// Appends the 3-byte header and the payload.
void append(std::vector<uint8_t>& out, uint8_t typeByte, const uint8_t* payload, uint16_t length);
// Appends the header of a payload made of two parts, then both parts: the
// payload need not be gathered first. Their lengths add up to at most 65535.
void append(std::vector<uint8_t>& out, uint8_t typeByte, const uint8_t* head, uint16_t headLength,
            const uint8_t* rest, uint16_t restLength);

enum class ReadResult : uint8_t {
    Ok,
    // The read failed, timed out, or the peer closed.
    Disconnected,
    // A compressed payload that does not inflate, or inflates past what a
    // frame may carry.
    Corrupt,
};

// Reads one frame from the socket. The length field cannot ask for more than
// 65535 bytes, and a compressed payload is inflated to at most that many:
// the sender never compresses anything longer.
ReadResult read(uint64_t socket, Protocol::MessageType& type, std::vector<uint8_t>& payload);

} // namespace Frame
