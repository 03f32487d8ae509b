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
