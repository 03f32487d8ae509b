#pragma once
// An RGBA image the generator draws into, with the few pixel-art primitives
// the asset drawings use. Pixels are straight (not premultiplied) sRGB bytes.
#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr Rgba() = default;
    constexpr Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) : r(r), g(g), b(b), a(a) {}
    // 0xRRGGBB, opaque.
    static constexpr Rgba hex(uint32_t rgb) { return Rgba(rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255); }
    Rgba shade(float factor) const;   // lighter above 1, darker below
    Rgba mix(Rgba other, float t) const;
    Rgba withAlpha(uint8_t alpha) const { return Rgba(r, g, b, alpha); }
    bool operator==(const Rgba&) const = default;
};

class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height, Rgba fill = Rgba());

    int width() const { return w; }
    int height() const { return h; }
    const std::vector<Rgba>& pixels() const { return px; }

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    // Reads outside the canvas give transparent black; writes outside are dropped.
    Rgba get(int x, int y) const { return inside(x, y) ? px[y * w + x] : Rgba(); }
    void set(int x, int y, Rgba c);
    // Alpha-blends c over the pixel.
    void blend(int x, int y, Rgba c);

    void fill(Rgba c);
    void rect(int x, int y, int width, int height, Rgba c);
    void frame(int x, int y, int width, int height, Rgba c);
    void line(int x0, int y0, int x1, int y1, Rgba c);
    void disc(float cx, float cy, float radius, Rgba c);
    void ring(float cx, float cy, float radius, float thickness, Rgba c);
    // Pixel art: one character per pixel, '.' or ' ' transparent, other
    // characters looked up in the palette string pairs ("aRRGGBB" entries).
    void art(int x, int y, const std::vector<std::string>& rows, const std::vector<std::pair<char, Rgba>>& palette);
    // A one-pixel darker outline around every opaque region (on transparent pixels only).
    void outline(Rgba c);
    void paste(const Canvas& from, int x, int y);
    // Copies the region with each channel multiplied by the tint.
    Canvas tinted(Rgba tint) const;
    Canvas flippedX() const;

    void writePng(const std::string& path) const;
    void writeJpg(const std::string& path, int quality) const;

private:
    int w = 0, h = 0;
    std::vector<Rgba> px;
};
