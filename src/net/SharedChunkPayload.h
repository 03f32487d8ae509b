#pragma once
// A chunk's network form as it is now, made once for every connection that
// sends it: the first sender thread to write it compresses it once (raw
// deflate), and each client's message 2 is framed from that with the
// client's own three offset bytes in front. A compressed payload is the zlib
// stream of the offset bytes and the form: the stream's header, a stored
// block of the offset bytes, the shared deflate body, and the Adler-32 of
// the whole, combined from the parts'. A chunk keeps the one of its current
// cells and drops it when they change.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

class SharedChunkPayload {
public:
    // The three offset bytes in front of the form.
    static constexpr size_t offsetBytes = 3;
    // What a compressed payload adds to the deflate body: the zlib header
    // (2), the stored block's header (5) and the offset bytes (3) in front,
    // the Adler-32 (4) behind.
    static constexpr size_t leadBytes = 2 + 5 + offsetBytes;
    static constexpr size_t trailBytes = 4;

    explicit SharedChunkPayload(std::vector<uint8_t> form);
    SharedChunkPayload(const SharedChunkPayload&) = delete;
    SharedChunkPayload& operator=(const SharedChunkPayload&) = delete;

    // The payload's bytes uncompressed: the offset bytes and the form.
    size_t payloadSize() const { return offsetBytes + formLength; }
    // The form; only until it has been compressed into a smaller payload.
    std::span<const uint8_t> getForm() const { return form; }

    // Compressed once, on the first call (any thread; others wait for it):
    // whether the payload travels compressed, which holds when the
    // compressed one is smaller, and then the deflate body.
    struct Encoded {
        bool compressed = false;
        std::span<const uint8_t> body;
    };
    const Encoded& encode();
    // A client's lead and trail around the body, for its offset bytes.
    void writeLead(const uint8_t offsets[offsetBytes], uint8_t out[leadBytes]) const;
    void writeTrail(const uint8_t offsets[offsetBytes], uint8_t out[trailBytes]) const;
    // The compressed payload's length.
    size_t compressedSize() const { return leadBytes + body.size() + trailBytes; }

    // Forms compressed in this process so far.
    static uint64_t compressionCount();

private:
    void compress();

    const size_t formLength;
    std::vector<uint8_t> form;
    std::vector<uint8_t> body;
    uint32_t formAdler = 1;
    Encoded encoded;
    std::once_flag once;
};
