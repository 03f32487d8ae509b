#include "core/Bitmap.h"

#include <cstring>

Bitmap::Bitmap(glm::uvec2 size, const uint8_t* source) : pixels(size_t(size.x) * size.y * 4), size(size) {
    if (source) std::memcpy(pixels.data(), source, pixels.size());
}
