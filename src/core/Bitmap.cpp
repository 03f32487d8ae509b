/*
 * Decodes image files into four-channel pixels, converts colours between bytes, sRGB floats,
 * linear light, HSV and packed words, and adds random noise in HSV. Colours set as floats end in
 * one clamping conversion to bytes, and linear ones pass through the sRGB curve before it, so
 * intermediate results may leave the 0 to 1 range. Alpha never goes through the curve.
 */
#include "core/Bitmap.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

#include <stb_image.h>
#include <stb_image_write.h>

#include "core/Log.h"
#include "core/RandomDraw.h"

namespace {

float srgbToLinear(float c) {
    return c < 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Negative input takes the straight segment, so pow never gets a negative base; the negative
// result becomes byte 0 in toByte.
float linearToSrgb(float c) {
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

std::mt19937& noiseGenerator() {
    // Seeded on the first call and kept for the life of the process, so noise differs from run to
    // run.
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

} // namespace

// Widening x first keeps the byte count from wrapping: 65536 × 65536 would be 0 in 32 bits. A
// given buffer must hold the full x × y × 4 bytes.
Bitmap::Bitmap(glm::uvec2 bitmapSize, const uint8_t* from)
    : pixels(static_cast<size_t>(bitmapSize.x) * bitmapSize.y * 4, 0), size(bitmapSize) {
    if (from) std::memcpy(pixels.data(), from, pixels.size());
}

std::optional<Bitmap> Bitmap::fromFile(const std::string& path) {
    // Opened at its end, so that tellg gives the length; a failed tellg gives -1, which the size
    // check refuses.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    // The decoder takes an int length; a larger file is refused unread.
    std::streamoff size = in.tellg();
    if (size <= 0 || size > INT32_MAX) return std::nullopt;
    int length = static_cast<int>(size);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), length);
    if (in.gcount() != length) return std::nullopt;

    // The header's size is checked before any pixel is allocated.
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) return std::nullopt;
    if (width < 0 || height < 0 || static_cast<uint32_t>(width) > maxDimension ||
        static_cast<uint32_t>(height) > maxDimension) {
        Log::warn(formatString("The image '$+' is $+ × $+ pixels; images larger than $+ either way are refused.", path,
                               width, height, maxDimension));
        return std::nullopt;
    }
    // The last argument forces four channels whatever the file holds; the channel count still
    // reports the file's own.
    uint8_t* decoded = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
    if (!decoded) return std::nullopt;
    if (width == 0 || height == 0) {
        stbi_image_free(decoded);
        crash(formatString("width == 0 || height == 0 for '$+'!", path));
    }
    // The constructor copies the pixels, so the decoder's buffer can be freed right after.
    Bitmap bitmap(glm::uvec2(width, height), decoded);
    stbi_image_free(decoded);
    return bitmap;
}

Bitmap Bitmap::fromFileOrDefault(const std::string& path) {
    if (std::optional<Bitmap> loaded = fromFile(path)) return std::move(*loaded);
    Log::warn(formatString("Bitmap::fromFileOrDefault: Failed to load '$+' - the default bitmap will be used.", path));
    Bitmap checkerboard(glm::uvec2(8, 8));
    // x ^ y is below 4 when both coordinates lie in the same half, which makes 4 × 4 squares: (5,
    // 6) gives 3 and is white, (1, 6) gives 7 and is magenta.
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            checkerboard.setColor({x, y}, (x ^ y) < 4 ? RGBABytes{255, 255, 255, 255} : RGBABytes{255, 0, 255, 255});
    return checkerboard;
}

bool Bitmap::writeToPNG(const std::string& path) const {
    return stbi_write_png(path.c_str(), static_cast<int>(size.x), static_cast<int>(size.y), 4, pixels.data(),
                          static_cast<int>(size.x * 4)) != 0;
}

// Red lands in the top byte whatever the machine's byte order: (255, 0, 255, 255) gives
// 0xFF00FFFF.
uint32_t Bitmap::getRGBA8(glm::uvec2 pos) const {
    RGBABytes c = getColor(pos);
    return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | uint32_t(c.a);
}

glm::vec4 Bitmap::getLinearColor(glm::uvec2 pos) const {
    glm::vec4 c = getColor(pos).toNormalizedVec();
    return glm::vec4(sRGBToLinear(glm::vec3(c)), c.a);
}

void Bitmap::setColor(glm::uvec2 pos, RGBABytes colour) {
    uint8_t* p = &pixels[offset(pos)];
    p[0] = colour.r, p[1] = colour.g, p[2] = colour.b, p[3] = colour.a;
}

void Bitmap::setSRGBColor(glm::uvec2 pos, glm::vec4 c) {
    setColor(pos, RGBABytes{toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)});
}

void Bitmap::setLinearColor(glm::uvec2 pos, glm::vec4 c) {
    setSRGBColor(pos, glm::vec4(linearToSRGB(glm::vec3(c)), c.a));
}

// Truncates, so 0.5 scales to 127.5 and gives 127. The range checks must come first: converting a
// float that does not fit the byte is undefined.
uint8_t Bitmap::toByte(float value) {
    float scaled = value * 255.0f;
    if (!(scaled >= 0.0f)) return 0; // NaN too
    if (scaled >= 255.0f) return 255;
    return static_cast<uint8_t>(scaled);
}

glm::vec4 Bitmap::decodeXYZW8(uint32_t word) {
    return glm::vec4(float(word >> 24), float((word >> 16) & 0xFF), float((word >> 8) & 0xFF), float(word & 0xFF)) /
           255.0f;
}

// Inverse of decodeXYZW8 up to truncation: (1, 0.5, 0, 1) packs to 0xFF7F00FF, whose y decodes to
// 127/255, about 0.498.
uint32_t Bitmap::encodeXYZW8(glm::vec4 v) {
    return uint32_t(toByte(v.x)) << 24 | uint32_t(toByte(v.y)) << 16 | uint32_t(toByte(v.z)) << 8 | toByte(v.w);
}

glm::vec3 Bitmap::sRGBToLinear(glm::vec3 rgb) {
    return glm::vec3(srgbToLinear(rgb.r), srgbToLinear(rgb.g), srgbToLinear(rgb.b));
}

glm::vec3 Bitmap::linearToSRGB(glm::vec3 rgb) {
    return glm::vec3(linearToSrgb(rgb.r), linearToSrgb(rgb.g), linearToSrgb(rgb.b));
}

glm::vec3 Bitmap::rgb2hsv(glm::vec3 c) {
    // Branch-free form: K = (0, -1/3, 2/3, -1).
    glm::vec4 p = c.g >= c.b ? glm::vec4(c.g, c.b, 0.0f, -1.0f / 3.0f) : glm::vec4(c.b, c.g, -1.0f, 2.0f / 3.0f);
    // q.x is now the largest channel and q.z the hue offset that goes with it. Pure blue gives p =
    // (1, 0, -1, 2/3) and q = (1, 0, 2/3, 0), hence d = 1, hue 2/3, saturation 1 and value 1.
    glm::vec4 q = c.r >= p.x ? glm::vec4(c.r, p.y, p.z, p.x) : glm::vec4(p.x, p.y, p.w, c.r);
    float d = q.x - std::min(q.w, q.y);
    // Keeps both divisions finite: d is 0 for grey and q.x is 0 for black, and saturation then
    // comes out as 0.
    constexpr float e = 1.0e-10f;
    return glm::vec3(std::abs(q.z + (q.w - q.y) / (6.0f * d + e)), d / (q.x + e), q.x);
}

glm::vec3 Bitmap::hsv2rgb(glm::vec3 hsv) {
    auto channel = [&](float offset) {
        // Only the fraction of the hue counts, so a hue pushed past 1 or below 0 by noise wraps
        // round.
        float shifted = hsv.x + offset;
        float t = std::abs((shifted - std::floor(shifted)) * 6.0f - 3.0f) - 1.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        return hsv.z * (t * hsv.y + 1.0f - hsv.y);
    };
    return glm::vec3(channel(1.0f), channel(2.0f / 3.0f), channel(1.0f / 3.0f));
}

void Bitmap::applyNoiseHSV(const Bitmap& noise) {
    glm::uvec2 noiseSize = noise.getSize();
    if (noiseSize.x == 0 || noiseSize.y == 0) crash("Sanity check failed: Bitmap::applyNoiseHSV given an empty noise bitmap");
    std::mt19937& generator = noiseGenerator();
    for (uint32_t y = 0; y < size.y; ++y)
        for (uint32_t x = 0; x < size.x; ++x) {
            glm::vec4 c = getLinearColor({x, y});
            glm::vec3 hsv = rgb2hsv(glm::vec3(c));
            float d1 = drawSigned(generator);
            float d2 = drawSigned(generator);
            float d3 = drawSigned(generator);
            // The noise bitmap repeats like a tile. Its red, green and blue scale the random shift
            // of hue, saturation and value; a zero channel leaves that component alone.
            RGBABytes n = noise.getColor({x % noiseSize.x, y % noiseSize.y});
            hsv.x += d3 * float(n.r) / 255.0f;
            hsv.y += d2 * float(n.g) / 255.0f;
            hsv.z += d1 * float(n.b) / 255.0f;
            setSRGBColor({x, y}, glm::vec4(linearToSRGB(hsv2rgb(hsv)), c.a));
        }
}
