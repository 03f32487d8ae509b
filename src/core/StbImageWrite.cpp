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
    std::span<const uint8_t> input(data, static_cast<size_t>(std::max(length, 0)));
    // The stream goes straight into the buffer stb takes over: no copy, and the worst case's room
    // past the stream is never touched.
    auto* out = static_cast<unsigned char*>(std::malloc(compressedSizeBound(input.size())));
    if (!out) return nullptr;
    size_t streamLength = compressInto(input, out, std::clamp(quality, 1, 9));
    if (streamLength > static_cast<size_t>(std::numeric_limits<int>::max())) {
        std::free(out);
        return nullptr;
    }
    *outLength = static_cast<int>(streamLength);
    return out;
}

#define STBIW_ZLIB_COMPRESS stbImageWriteZlibCompress
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
