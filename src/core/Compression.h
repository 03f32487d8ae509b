#pragma once
// zlib streams (RFC 1950) of whole byte buffers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Replaces `output` with the zlib stream of `input` at `level` (0 to 9).
// A failure is fatal ("compressBytes: compress2 failed!").
void compressBytes(std::span<const uint8_t> input, std::vector<uint8_t>& output, int level);

// The most bytes compressBytes makes of `size` input bytes.
size_t compressedSizeBound(size_t size);

// Writes the same stream as compressBytes into `output`, which has room for
// compressedSizeBound(input.size()) bytes, and returns its length: callers
// that keep their own buffers allocate nothing. A failure is fatal, as there.
size_t compressInto(std::span<const uint8_t> input, uint8_t* output, int level);

// The raw deflate stream (RFC 1951) of `input` at `level`, the body of the
// zlib stream compressInto writes, into `output`, which has room for
// deflateSizeBound(input.size()) bytes; its length. A failure is fatal, as there.
size_t deflateInto(std::span<const uint8_t> input, uint8_t* output, int level);
size_t deflateSizeBound(size_t size);

// The two bytes a zlib stream of `level` starts with.
void zlibHeader(int level, uint8_t out[2]);

// The Adler-32 checksum (RFC 1950) of the bytes, continuing `adler` (1 for a fresh one).
uint32_t adler32Of(uint32_t adler, std::span<const uint8_t> bytes);
// The Adler-32 of two runs of bytes one after the other, from the first's,
// the second's and the second's length.
uint32_t combineAdler32(uint32_t first, uint32_t second, size_t secondLength);

// Replaces `output` with the inflated contents of the zlib stream in `input`.
// False when the stream is corrupt, truncated or empty, or when it inflates to
// more than `maxOutput` bytes: the caller names the largest result it accepts,
// so a small stream never claims unbounded memory. On failure the contents of
// `output` are unspecified. Bytes after the end of the stream are ignored.
bool uncompressBytes(std::span<const uint8_t> input, std::vector<uint8_t>& output, size_t maxOutput);

enum class InflateResult { Done, Damaged, TooLarge, TooSmall };
// As uncompressBytes, telling a stream that inflates to more than `maxOutput`
// bytes (TooLarge; nothing past the cap is kept) from one that is corrupt,
// truncated or empty (Damaged).
InflateResult inflateBytes(std::span<const uint8_t> input, std::vector<uint8_t>& output, size_t maxOutput);

// Inflates a stream whose size is known straight into `output`: Done only
// when it comes to exactly output.size() bytes; TooLarge or TooSmall when a
// sound stream has another size; Damaged as inflateBytes. On failure the
// contents of `output` are unspecified.
InflateResult inflateExactly(std::span<const uint8_t> input, std::span<uint8_t> output);
