#pragma once
// zlib streams (RFC 1950) of byte buffers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Replaces `output` with the zlib stream of `input` at `level` (0 to 9).
// A zlib failure is fatal ("compressBytes: compress2 failed!").
void compressBytes(std::span<const uint8_t> input, std::vector<uint8_t>& output, int level);

// Replaces `output` with the inflated contents of the zlib stream in `input`.
// False when the stream is corrupt, truncated or empty, or when it inflates to
// more than `maxOutput` bytes: the caller names the largest result it accepts,
// so a small stream never claims unbounded memory. On failure the contents of
// `output` are unspecified. Bytes after the end of the stream are ignored.
bool uncompressBytes(std::span<const uint8_t> input, std::vector<uint8_t>& output, size_t maxOutput);

enum class InflateResult { Done, Damaged, TooLarge };
// As uncompressBytes, telling a stream that inflates to more than `maxOutput`
// bytes (TooLarge, known as soon as the first byte past the cap comes out)
// from one that is corrupt, truncated or empty (Damaged).
InflateResult inflateBytes(std::span<const uint8_t> input, std::vector<uint8_t>& output, size_t maxOutput);
