#include "core/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <stb_image.h>
#include <stb_image_write.h>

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

namespace {

uint8_t toByte(float value) {
    float scaled = std::trunc(value * 255);
    return static_cast<uint8_t>(std::clamp(scaled, 0.0f, 255.0f));
}

} // namespace

void Bitmap::setLinearColor(glm::uvec2 pos, glm::vec4 colour) {
    glm::vec3 srgb = linearToSRGB(glm::vec3(colour));
    setColor(pos, RGBABytes{toByte(srgb.r), toByte(srgb.g), toByte(srgb.b), toByte(colour.a)});
}

void Bitmap::writeToPNG(const std::string& path) const {
    stbi_write_png(path.c_str(), static_cast<int>(size.x), static_cast<int>(size.y), 4, pixels.data(),
                   static_cast<int>(size.x * 4));
}

glm::vec3 Bitmap::linearToSRGB(glm::vec3 colour) {
    auto channel = [](float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f; };
    return {channel(colour.r), channel(colour.g), channel(colour.b)};
}
