// The one definition of stb_image_write's functions in the engine; include
// <stb_image_write.h> anywhere else to use them.
#include "core/Compression.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

// PNG data goes through zlib instead of stb's own deflate, which is several
// times slower on large images (terrain dumps are 16384 x 4096).
static unsigned char* stbImageWriteZlibCompress(unsigned char* data, int length, int* outLength, int quality) {
    std::vector<uint8_t> stream;
    compressBytes(std::span<const uint8_t>(data, static_cast<size_t>(std::max(length, 0))), stream,
                  std::clamp(quality, 1, 9));
    if (stream.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return nullptr;
    auto* out = static_cast<unsigned char*>(std::malloc(stream.size()));
    if (!out) return nullptr;
    std::memcpy(out, stream.data(), stream.size());
    *outLength = static_cast<int>(stream.size());
    return out;
}

#define STBIW_ZLIB_COMPRESS stbImageWriteZlibCompress
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
