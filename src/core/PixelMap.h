#pragma once
// An RGBA image in memory, row 0 first.
#include <cstdint>
#include <string>
#include <vector>

class PixelMap {
public:
    struct Pixel {
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
        uint8_t a = 0;
        bool operator==(const Pixel&) const = default;
    };

    PixelMap() = default;
    PixelMap(int width, int height, Pixel fill);
    PixelMap(PixelMap&& other) noexcept;
    PixelMap& operator=(PixelMap&& other) noexcept;
    PixelMap(const PixelMap&) = default;
    PixelMap& operator=(const PixelMap&) = default;

    // Unchecked: the caller keeps (x, y) inside the map.
    Pixel& at(int x, int y) { return pixels[static_cast<size_t>(x) + static_cast<size_t>(y) * width]; }
    const Pixel& at(int x, int y) const { return pixels[static_cast<size_t>(x) + static_cast<size_t>(y) * width]; }
    // Fills the rectangle, clipped to the map.
    void fillRect(int x, int y, int w, int h, Pixel pixel);
    // Writes an 8-bit RGBA PNG.
    void writePNG(const std::string& path) const;

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    const std::vector<Pixel>& getPixels() const { return pixels; }

private:
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;
};
