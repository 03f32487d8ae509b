#pragma once
// An RGBA image with 8 bits per channel: pixel (x, y) at byte
// (y × width + x) × 4, rows from the top down, straight sRGB colour. What
// image files decode into before they become GPU images, voxel colours or
// are read pixel by pixel (font sheets); a plain CPU value, so block icons
// are drawn into it on every session kind.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <glm/vec2.hpp>

#include "core/RGBABytes.h"

class Bitmap {
public:
    // Transparent black, or width × height × 4 bytes copied from pixels.
    explicit Bitmap(glm::uvec2 size, const uint8_t* pixels = nullptr);

    // Decodes a PNG or JPEG file into four channels; empty when it cannot be read.
    static std::optional<Bitmap> fromFile(const std::string& path);

    glm::uvec2 getSize() const { return size; }
    uint8_t* data() { return pixels.data(); }
    const uint8_t* data() const { return pixels.data(); }
    // Unchecked: the position must lie inside the bitmap.
    RGBABytes getColor(glm::uvec2 pos) const {
        const uint8_t* p = &pixels[(static_cast<size_t>(pos.y) * size.x + pos.x) * 4];
        return RGBABytes{p[0], p[1], p[2], p[3]};
    }
    void setColor(glm::uvec2 pos, RGBABytes colour);

private:
    std::vector<uint8_t> pixels;
    glm::uvec2 size;
};
