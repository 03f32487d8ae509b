#include "core/Bitmap.h"

#include <cstring>

#include <stb_image.h>

#include "core/Log.h"

Bitmap::Bitmap(glm::uvec2 bitmapSize, const uint8_t* from)
    : pixels(static_cast<size_t>(bitmapSize.x) * bitmapSize.y * 4, 0), size(bitmapSize) {
    if (from) std::memcpy(pixels.data(), from, pixels.size());
}

std::optional<Bitmap> Bitmap::fromFile(const std::string& path) {
    int width = 0, height = 0, channels = 0;
    uint8_t* decoded = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!decoded) return std::nullopt;
    if (width == 0 || height == 0) {
        stbi_image_free(decoded);
        crash(formatString("width == 0 || height == 0 for '$+'!", path));
    }
    Bitmap bitmap(glm::uvec2(width, height), decoded);
    stbi_image_free(decoded);
    return bitmap;
}

void Bitmap::setColor(glm::uvec2 pos, RGBABytes colour) {
    uint8_t* p = &pixels[(static_cast<size_t>(pos.y) * size.x + pos.x) * 4];
    p[0] = colour.r, p[1] = colour.g, p[2] = colour.b, p[3] = colour.a;
}
