#include "net/SharedChunkPayload.h"

#include <atomic>
#include <memory>

#include "core/Compression.h"
#include "net/Frame.h"
#include "net/Protocol.h"

namespace shared_chunk_payload_detail {

std::atomic<uint64_t> compressions{0};

} // namespace shared_chunk_payload_detail

SharedChunkPayload::SharedChunkPayload(std::vector<uint8_t> form) : formLength(form.size()), form(std::move(form)) {}

uint64_t SharedChunkPayload::compressionCount() { return shared_chunk_payload_detail::compressions.load(); }

const SharedChunkPayload::Encoded& SharedChunkPayload::encode() {
    std::call_once(once, [this] { compress(); });
    return encoded;
}

void SharedChunkPayload::compress() {
    if (payloadSize() <= Protocol::compressionThreshold) return;
    shared_chunk_payload_detail::compressions.fetch_add(1, std::memory_order_relaxed);
    thread_local std::unique_ptr<uint8_t[]> room;
    thread_local size_t roomSize = 0;
    const size_t bound = deflateSizeBound(formLength);
    if (roomSize < bound) {
        room = std::make_unique<uint8_t[]>(bound);
        roomSize = bound;
    }
    const size_t length = deflateInto(form, room.get(), Frame::compressionLevel);
    // Sent compressed only when that is smaller, as every payload is.
    if (leadBytes + length + trailBytes >= payloadSize()) return;
    body.assign(room.get(), room.get() + length);
    formAdler = adler32Of(1, form);
    // The compressed payload is all that is sent from now on.
    std::vector<uint8_t>().swap(form);
    encoded = {true, body};
}

void SharedChunkPayload::writeLead(const uint8_t offsets[offsetBytes], uint8_t out[leadBytes]) const {
    zlibHeader(Frame::compressionLevel, out);
    // A stored block, not the last: its header bits end at the byte, then
    // the length and its complement, little-endian, then the bytes. The
    // deflate body starts on the next byte with a block of its own.
    out[2] = 0x00;
    out[3] = offsetBytes;
    out[4] = 0x00;
    out[5] = static_cast<uint8_t>(~offsetBytes);
    out[6] = 0xFF;
    for (size_t k = 0; k < offsetBytes; ++k) out[7 + k] = offsets[k];
}

void SharedChunkPayload::writeTrail(const uint8_t offsets[offsetBytes], uint8_t out[trailBytes]) const {
    const uint32_t adler = combineAdler32(adler32Of(1, {offsets, offsetBytes}), formAdler, formLength);
    // Big-endian, as zlib stores it.
    out[0] = static_cast<uint8_t>(adler >> 24);
    out[1] = static_cast<uint8_t>(adler >> 16);
    out[2] = static_cast<uint8_t>(adler >> 8);
    out[3] = static_cast<uint8_t>(adler);
}
