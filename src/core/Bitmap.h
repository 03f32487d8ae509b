#pragma once
// An RGBA image with 8 bits per channel: pixel (x, y) at byte
// (y × width + x) × 4, rows from the top down, straight sRGB colour. A plain
// value on the CPU: block icons are drawn into it on every session kind.
#include <cstdint>
#include <vector>
#include <glm/vec2.hpp>

class Bitmap {
public:
    // All bytes 0; when pixels is not null, width × height × 4 bytes are
    // copied from it.
    explicit Bitmap(glm::uvec2 size, const uint8_t* pixels = nullptr);

    glm::uvec2 getSize() const { return size; }
    uint8_t* data() { return pixels.data(); }
    const uint8_t* data() const { return pixels.data(); }

private:
    std::vector<uint8_t> pixels;
    glm::uvec2 size;
};
