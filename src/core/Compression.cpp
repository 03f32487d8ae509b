#include "core/Compression.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "core/Log.h"

namespace {

// One deflate stream per thread and level, reset between calls. Setting up a
// level-9 stream allocates about 270 KB and clears a 64 KB table; done for
// every call, that (and the heap shrinking after each free) costs far more
// than compressing a small buffer.
class DeflateStreams {
public:
    DeflateStreams() = default;
    DeflateStreams(const DeflateStreams&) = delete;
    DeflateStreams& operator=(const DeflateStreams&) = delete;
    ~DeflateStreams() {
        for (Slot& slot : slots)
            if (slot.ready) deflateEnd(&slot.stream);
    }
    // A stream ready for new input at `level`, or null.
    z_stream* get(int level) {
        if (level < 0 || level > 9) return nullptr;
        Slot& slot = slots[level];
        if (!slot.ready) {
            slot.stream = z_stream{};
            if (deflateInit(&slot.stream, level) != Z_OK) return nullptr;
            slot.ready = true;
        } else if (deflateReset(&slot.stream) != Z_OK) {
            return nullptr;
        }
        return &slot.stream;
    }

private:
    struct Slot {
        z_stream stream{};
        bool ready = false;
    };
    Slot slots[10];
};

thread_local DeflateStreams deflateStreams;

} // namespace

// The bytes of compress2 at the same level, from a reused stream.
void compressBytes(std::span<const uint8_t> input, std::vector<uint8_t>& output, int level) {
    z_stream* stream = deflateStreams.get(level);
    if (!stream) crash("compressBytes: compress2 failed!");
    constexpr size_t maxChunk = std::numeric_limits<uInt>::max();
    size_t outLeft = compressBound(static_cast<uLong>(input.size()));
    size_t inLeft = input.size();
    output.resize(outLeft);
    stream->next_out = output.data();
    stream->avail_out = 0;
    stream->next_in = const_cast<Bytef*>(input.data());
    stream->avail_in = 0;
    int status;
    do {
        if (stream->avail_out == 0) {
            stream->avail_out = static_cast<uInt>(std::min(outLeft, maxChunk));
            outLeft -= stream->avail_out;
        }
        if (stream->avail_in == 0) {
            stream->avail_in = static_cast<uInt>(std::min(inLeft, maxChunk));
            inLeft -= stream->avail_in;
        }
        status = deflate(stream, inLeft ? Z_NO_FLUSH : Z_FINISH);
    } while (status == Z_OK);
    if (status != Z_STREAM_END) crash("compressBytes: compress2 failed!");
    output.resize(stream->total_out);
}

bool uncompressBytes(std::span<const uint8_t> input, std::vector<uint8_t>& output, size_t maxOutput) {
    return inflateBytes(input, output, maxOutput) == InflateResult::Done;
}

InflateResult inflateBytes(std::span<const uint8_t> input, std::vector<uint8_t>& output, size_t maxOutput) {
    output.clear();
    if (input.empty()) return InflateResult::Damaged;
    // Room for one byte beyond the cap tells "exactly the cap" from "more".
    const size_t capacity = maxOutput == std::numeric_limits<size_t>::max() ? maxOutput : maxOutput + 1;
    // First guess four times the input, then double; all in 64 bits, saturating.
    size_t guess = input.size() > capacity / 4 ? capacity : input.size() * 4;

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return InflateResult::Damaged;
    const uint8_t* next = input.data();
    size_t inputLeft = input.size();
    size_t produced = 0;
    int status = Z_OK;
    while (true) {
        if (produced == output.size()) {
            if (output.size() == capacity) break; // more than the caller accepts
            size_t grown = output.empty() ? guess : (output.size() > capacity / 2 ? capacity : output.size() * 2);
            grown = std::max<size_t>(grown, 1);
            output.reserve(grown); // exactly this much, never past the cap
            output.resize(grown);
        }
        // zlib counts in 32 bits per call: feed long buffers in pieces.
        if (stream.avail_in == 0 && inputLeft > 0) {
            stream.next_in = const_cast<Bytef*>(next);
            stream.avail_in = static_cast<uInt>(std::min<size_t>(inputLeft, std::numeric_limits<uInt>::max()));
            next += stream.avail_in;
            inputLeft -= stream.avail_in;
        }
        size_t room = std::min<size_t>(output.size() - produced, std::numeric_limits<uInt>::max());
        stream.next_out = output.data() + produced;
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        // Anything but progress ends it: Z_BUF_ERROR here (output room was
        // given) means the input ran out, so the stream is truncated.
        if (status != Z_OK) break;
    }
    inflateEnd(&stream);
    if (produced > maxOutput) return InflateResult::TooLarge;
    if (status != Z_STREAM_END) return InflateResult::Damaged;
    output.resize(produced);
    return InflateResult::Done;
}
