/*
 * Keeps an image as one vector of rows, whose length matches width times height: negative
 * dimensions become zero, and a moved-from map is left as an empty 0 by 0 one. The PNG writer gets
 * that buffer directly, with a stride of width * 4 bytes.
 */
#include "core/PixelMap.h"

#include <algorithm>
#include <utility>

#include <stb_image_write.h>

static_assert(sizeof(PixelMap::Pixel) == 4, "pixels are written as packed RGBA bytes");

PixelMap::PixelMap(int width, int height, Pixel fill)
    : width(std::max(width, 0)), height(std::max(height, 0)),
      pixels(static_cast<size_t>(this->width) * static_cast<size_t>(this->height), fill) {}

PixelMap::PixelMap(PixelMap&& other) noexcept
    : width(std::exchange(other.width, 0)), height(std::exchange(other.height, 0)), pixels(std::move(other.pixels)) {
    other.pixels.clear();
}

PixelMap& PixelMap::operator=(PixelMap&& other) noexcept {
    if (this != &other) {
        width = std::exchange(other.width, 0);
        height = std::exchange(other.height, 0);
        pixels = std::move(other.pixels);
        other.pixels.clear();
    }
    return *this;
}

void PixelMap::fillRect(int x, int y, int w, int h, Pixel pixel) {
    int64_t x0 = std::max<int64_t>(x, 0);
    int64_t y0 = std::max<int64_t>(y, 0);
    // The sum is made in 64 bits so that x + w cannot overflow. With x = -5 and w = 10, columns 0
    // to 4 are filled; a negative w fills nothing.
    int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + w, width);
    int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + h, height);
    for (int64_t row = y0; row < y1; ++row)
        for (int64_t column = x0; column < x1; ++column) pixels[column + row * width] = pixel;
}

void PixelMap::writePNG(const std::string& path) const {
    stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4);
}
