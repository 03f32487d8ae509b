#include "core/Compression.h"

#include <libdeflate.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "core/Log.h"

namespace compression {
namespace {

// One compressor per level and one decompressor, kept per thread: a level-9
// compressor takes a few hundred KB to set up, far more than compressing a
// small buffer costs. A libdeflate object serves one thread at a time.
class ThreadCodecs {
public:
    ThreadCodecs() = default;
    ThreadCodecs(const ThreadCodecs&) = delete;
    ThreadCodecs& operator=(const ThreadCodecs&) = delete;
    ~ThreadCodecs() {
        for (libdeflate_compressor* compressor : compressors) libdeflate_free_compressor(compressor);
        libdeflate_free_decompressor(decompressor);
    }

    // The compressor of `level` (0 to 9), or null.
    libdeflate_compressor* compressor(int level) {
        if (level < 0 || level > 9) return nullptr;
        if (!compressors[level]) compressors[level] = libdeflate_alloc_compressor(level);
        return compressors[level];
    }

    libdeflate_decompressor* inflater() {
        if (!decompressor) decompressor = libdeflate_alloc_decompressor();
        if (!decompressor) crash("Out of memory for a decompressor.");
        return decompressor;
    }

    // Room for a stream of unknown size to inflate into, at least `size`
    // bytes (never more than asked for past what it already holds).
    std::vector<uint8_t>& scratch(size_t size) {
        if (inflated.size() < size) {
            inflated.clear();
            inflated.shrink_to_fit();
            inflated.resize(size);
        }
        return inflated;
    }
    // Gives back a large scratch buffer, so that one large stream does not
    // keep its memory on this thread.
    void trimScratch() {
        if (inflated.size() > keptScratch) {
            inflated.clear();
            inflated.shrink_to_fit();
        }
    }

    // Enough for a stored chunk or machine state in one pass.
    static constexpr size_t firstScratch = 64 * 1024;

private:
    static constexpr size_t keptScratch = 1024 * 1024;
    libdeflate_compressor* compressors[10] = {};
    libdeflate_decompressor* decompressor = nullptr;
    std::vector<uint8_t> inflated;
};

thread_local ThreadCodecs codecs;

// Past the end of its input the inflate reads a few zero bytes before it
// calls a stream truncated, and those may decode to output: fewer bytes than
// this. A stream that overflows its room is inflated again into this much
// more, so that a truncated one is told apart from a sound, larger one.
constexpr size_t overreadSlack = 32 * 1024;

// A stream that ran out of `room` bytes: TooLarge when it is sound or runs
// on past `room` + overreadSlack, Damaged when it breaks before.
InflateResult classifyOverflow(libdeflate_decompressor* decompressor, std::span<const uint8_t> input, size_t room) {
    size_t checked = room > std::numeric_limits<size_t>::max() - overreadSlack ? room : room + overreadSlack;
    std::vector<uint8_t>& buffer = codecs.scratch(checked);
    size_t produced = 0;
    libdeflate_result result =
        libdeflate_zlib_decompress(decompressor, input.data(), input.size(), buffer.data(), checked, &produced);
    return result == LIBDEFLATE_BAD_DATA ? InflateResult::Damaged : InflateResult::TooLarge;
}

} // namespace
} // namespace compression

void compressBytes(std::span<const uint8_t> input, std::vector<uint8_t>& output, int level) {
    // The worst case's room is left unset: a vector would zero all of it (for a large image a
    // quarter of a gigabyte, whose pages each cost a fault) though the stream fills only its start.
    auto room = std::make_unique_for_overwrite<uint8_t[]>(compressedSizeBound(input.size()));
    size_t length = compressInto(input, room.get(), level);
    output.assign(room.get(), room.get() + length);
}

size_t compressedSizeBound(size_t size) { return libdeflate_zlib_compress_bound(nullptr, size); }

size_t compressInto(std::span<const uint8_t> input, uint8_t* output, int level) {
    libdeflate_compressor* compressor = compression::codecs.compressor(level);
    if (!compressor) crash("compressBytes: compress2 failed!");
    size_t length = libdeflate_zlib_compress(compressor, input.data(), input.size(), output,
                                             libdeflate_zlib_compress_bound(compressor, input.size()));
    if (length == 0) crash("compressBytes: compress2 failed!");
    return length;
}

size_t deflateSizeBound(size_t size) { return libdeflate_deflate_compress_bound(nullptr, size); }

size_t deflateInto(std::span<const uint8_t> input, uint8_t* output, int level) {
    libdeflate_compressor* compressor = compression::codecs.compressor(level);
    if (!compressor) crash("compressBytes: compress2 failed!");
    size_t length = libdeflate_deflate_compress(compressor, input.data(), input.size(), output,
                                                libdeflate_deflate_compress_bound(compressor, input.size()));
    if (length == 0) crash("compressBytes: compress2 failed!");
    return length;
}

void zlibHeader(int level, uint8_t out[2]) {
    // Deflate with a 32 KiB window, the level's class, and the check bits
    // that make the pair a multiple of 31.
    const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const unsigned head = 0x78u << 8 | levelClass << 6;
    out[0] = 0x78;
    out[1] = static_cast<uint8_t>((head | (31 - head % 31) % 31) & 0xFF);
}

uint32_t adler32Of(uint32_t adler, std::span<const uint8_t> bytes) {
    return libdeflate_adler32(adler, bytes.data(), bytes.size());
}

uint32_t combineAdler32(uint32_t first, uint32_t second, size_t secondLength) {
    // With a = 1 + the bytes' sum and b = the sum of every a along the way,
    // both modulo 65521: a = a1 + a2 - 1, b = b1 + n a1 + b2 - n.
    constexpr uint64_t base = 65521;
    const uint64_t n = secondLength % base;
    const uint64_t a1 = first & 0xFFFF, b1 = first >> 16, a2 = second & 0xFFFF, b2 = second >> 16;
    const uint64_t a = (a1 + a2 + base - 1) % base;
    const uint64_t b = (b1 + n * a1 + b2 + base - n) % base;
    return static_cast<uint32_t>(b << 16 | a);
}

bool uncompressBytes(std::span<const uint8_t> input, std::vector<uint8_t>& output, size_t maxOutput) {
    return inflateBytes(input, output, maxOutput) == InflateResult::Done;
}

InflateResult inflateBytes(std::span<const uint8_t> input, std::vector<uint8_t>& output, size_t maxOutput) {
    using compression::ThreadCodecs;
    using compression::classifyOverflow;
    output.clear();
    if (input.empty()) return InflateResult::Damaged;
    libdeflate_decompressor* decompressor = compression::codecs.inflater();
    // A buffer reused by its caller mostly has room for the next result:
    // inflated straight into it, the bytes are not copied again.
    if (size_t room = std::min(output.capacity(), maxOutput); room >= input.size() &&
                                                               room <= ThreadCodecs::firstScratch) {
        output.resize(room);
        size_t produced = 0;
        libdeflate_result result =
            libdeflate_zlib_decompress(decompressor, input.data(), input.size(), output.data(), room, &produced);
        if (result == LIBDEFLATE_SUCCESS) {
            output.resize(produced);
            return InflateResult::Done;
        }
        output.clear();
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE) return InflateResult::Damaged;
        if (room == maxOutput) {
            InflateResult outcome = classifyOverflow(decompressor, input, room);
            compression::codecs.trimScratch();
            return outcome;
        }
    }
    // The size is not in the stream: inflate into room of at least four
    // times the input, doubled while it is too small, but never past the
    // cap. The room is kept per thread, so a second pass is rare and the
    // result costs one copy, no more than clearing room of its size would.
    constexpr size_t most = std::numeric_limits<size_t>::max();
    size_t room = input.size() > most / 4 ? most : input.size() * 4;
    room = std::min(std::max(room, ThreadCodecs::firstScratch), maxOutput);
    InflateResult outcome;
    while (true) {
        std::vector<uint8_t>& buffer = compression::codecs.scratch(std::max<size_t>(room, 1));
        room = std::min(buffer.size(), maxOutput);
        size_t produced = 0;
        libdeflate_result result =
            libdeflate_zlib_decompress(decompressor, input.data(), input.size(), buffer.data(), room, &produced);
        if (result == LIBDEFLATE_SUCCESS) {
            output.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(produced));
            outcome = InflateResult::Done;
            break;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE) {
            outcome = InflateResult::Damaged;
            break;
        }
        if (room == maxOutput) {
            outcome = classifyOverflow(decompressor, input, room);
            break;
        }
        room = room > maxOutput / 2 ? maxOutput : room * 2;
    }
    compression::codecs.trimScratch();
    return outcome;
}

InflateResult inflateExactly(std::span<const uint8_t> input, std::span<uint8_t> output) {
    if (input.empty()) return InflateResult::Damaged;
    libdeflate_decompressor* decompressor = compression::codecs.inflater();
    switch (libdeflate_zlib_decompress(decompressor, input.data(), input.size(), output.data(), output.size(),
                                       nullptr)) {
    case LIBDEFLATE_SUCCESS: return InflateResult::Done;
    case LIBDEFLATE_INSUFFICIENT_SPACE: {
        InflateResult outcome = compression::classifyOverflow(decompressor, input, output.size());
        compression::codecs.trimScratch();
        return outcome;
    }
    case LIBDEFLATE_SHORT_OUTPUT: {
        // Short of the size, and checked no further: a stream that ends
        // early is only sound when its checksum holds.
        size_t produced = 0;
        return libdeflate_zlib_decompress(decompressor, input.data(), input.size(), output.data(), output.size(),
                                          &produced) == LIBDEFLATE_SUCCESS
                   ? InflateResult::TooSmall
                   : InflateResult::Damaged;
    }
    default: return InflateResult::Damaged;
    }
}
