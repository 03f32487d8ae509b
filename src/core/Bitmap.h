#pragma once
// An RGBA image with 8 bits per channel: pixel (x, y) at byte
// (y × width + x) × 4, rows from the top down, straight sRGB colour. What
// image files decode into before they become GPU images, voxel colours or
// are read pixel by pixel (font sheets, block textures); a plain CPU value,
// so block icons are drawn into it on every session kind. Also the colour
// conversions used on such pixels.
//
// Float-to-byte conversions multiply by 255, truncate toward zero and clamp
// to 0..255: 0.999 gives 254. A packed colour word holds red (x) in bits 31
// to 24, green in 23 to 16, blue in 15 to 8 and alpha in 7 to 0.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "core/RGBABytes.h"

class Bitmap {
public:
    // The largest width or height an image file may have; larger ones are
    // refused before their pixels are allocated.
    static constexpr uint32_t maxDimension = 16384;

    // Transparent black, or width × height × 4 bytes copied from pixels.
    explicit Bitmap(glm::uvec2 size, const uint8_t* pixels = nullptr);

    // Decodes a PNG or JPEG file into four channels; empty when it cannot be
    // read or is larger than maxDimension either way. A decoded size of 0 is fatal.
    static std::optional<Bitmap> fromFile(const std::string& path);
    // As fromFile, but a file that does not load logs a warning and gives an
    // 8 × 8 checkerboard of 4 × 4 white and magenta squares (white at the top left).
    static Bitmap fromFileOrDefault(const std::string& path);
    // False when the file could not be written (callers may ignore it).
    bool writeToPNG(const std::string& path) const;

    glm::uvec2 getSize() const { return size; }
    uint8_t* data() { return pixels.data(); }
    const uint8_t* data() const { return pixels.data(); }

    // Pixel access is unchecked: the position must lie inside the bitmap.
    RGBABytes getColor(glm::uvec2 pos) const {
        const uint8_t* p = &pixels[offset(pos)];
        return RGBABytes{p[0], p[1], p[2], p[3]};
    }
    uint32_t getRGBA8(glm::uvec2 pos) const;
    // Red, green and blue converted from sRGB; alpha as stored.
    glm::vec4 getLinearColor(glm::uvec2 pos) const;
    void setColor(glm::uvec2 pos, RGBABytes colour);
    void setColor(glm::uvec2 pos, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
        setColor(pos, RGBABytes{red, green, blue, alpha});
    }
    void setSRGBColor(glm::uvec2 pos, glm::vec4 colour);
    // Red, green and blue converted to sRGB; alpha stored as given.
    void setLinearColor(glm::uvec2 pos, glm::vec4 colour);

    static glm::vec4 decodeXYZW8(uint32_t word);
    static uint32_t encodeXYZW8(glm::vec4 vector);
    static uint8_t toByte(float value);
    static glm::vec3 sRGBToLinear(glm::vec3 rgb);
    static glm::vec3 linearToSRGB(glm::vec3 rgb);
    // Hue, saturation and value, each 0 to 1.
    static glm::vec3 rgb2hsv(glm::vec3 rgb);
    // Hue wraps outside 0 to 1.
    static glm::vec3 hsv2rgb(glm::vec3 hsv);

    // Jitters every pixel in HSV space by uniform random amounts in [-1, 1)
    // scaled per pixel by the noise bitmap, which tiles this one (red hue,
    // green saturation, blue value). The noise must not be empty. Uses one
    // process-wide generator: one caller at a time.
    void applyNoiseHSV(const Bitmap& noise);

private:
    size_t offset(glm::uvec2 pos) const { return (static_cast<size_t>(pos.y) * size.x + pos.x) * 4; }

    std::vector<uint8_t> pixels;
    glm::uvec2 size;
};
