/*
 * Draws and combines images held as one row-major vector of pixels, and encodes them as PNG or
 * JPEG. Shapes and pixel art go through set, which clips to the image and replaces the pixel,
 * alpha included; paste goes through blend, which composites. The order of calls therefore decides
 * the result, and outline has to run after the shapes it surrounds. Tinting and flipping build a
 * new canvas and leave the source unchanged.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {
// Rounds to nearest after clamping: 177.5 becomes 178, while 255 becomes 255.5, which the cast
// cuts back to 255.
uint8_t clampByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }
} // namespace

Rgba Rgba::shade(float factor) const {
    // Above 1, the excess is the share of the way to white: 1.5 takes 100 to 100 + 155 * 0.5 =
    // 177.5, stored as 178.
    if (factor >= 1.0f) {
        float t = factor - 1.0f;
        return Rgba(clampByte(r + (255 - r) * t), clampByte(g + (255 - g) * t), clampByte(b + (255 - b) * t), a);
    }
    return Rgba(clampByte(r * factor), clampByte(g * factor), clampByte(b * factor), a);
}

Rgba Rgba::mix(Rgba o, float t) const {
    auto m = [t](uint8_t x, uint8_t y) { return clampByte(x + (y - x) * t); };
    return Rgba(m(r, o.r), m(g, o.g), m(b, o.b), m(a, o.a));
}

Canvas::Canvas(int width, int height, Rgba fillColor)
    : w(width), h(height), px(static_cast<size_t>(width) * height, fillColor) {}

void Canvas::set(int x, int y, Rgba c) {
    if (inside(x, y)) px[y * w + x] = c;
}

void Canvas::blend(int x, int y, Rgba c) {
    if (!inside(x, y) || c.a == 0) return;
    Rgba& d = px[y * w + x];
    if (c.a == 255 || d.a == 0) {
        d = c;
        return;
    }
    float sa = c.a / 255.0f, da = d.a / 255.0f;
    float oa = sa + da * (1 - sa);
    // Straight colours are weighted by their alphas, then divided by the resulting alpha, which
    // cannot be 0 because c.a == 0 has already returned. For example, 200 at alpha 128 over an
    // opaque 100 gives about 150.
    auto ch = [&](uint8_t s, uint8_t dd) { return clampByte((s * sa + dd * da * (1 - sa)) / oa); };
    d = Rgba(ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), clampByte(oa * 255));
}

void Canvas::fill(Rgba c) { std::fill(px.begin(), px.end(), c); }

void Canvas::rect(int x, int y, int width, int height, Rgba c) {
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i) set(i, j, c);
}

void Canvas::frame(int x, int y, int width, int height, Rgba c) {
    rect(x, y, width, 1, c);
    rect(x, y + height - 1, width, 1, c);
    rect(x, y, 1, height, c);
    rect(x + width - 1, y, 1, height, c);
}

void Canvas::line(int x0, int y0, int x1, int y1, Rgba c) {
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        // Both tests use the error from before either step, so a diagonal move changes x and y in
        // the same pass.
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

void Canvas::disc(float cx, float cy, float radius, Rgba c) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            if (dx * dx + dy * dy <= radius * radius) set(x, y, c);
        }
}

void Canvas::ring(float cx, float cy, float radius, float thickness, Rgba c) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // The thickness grows inwards: radius 5 and thickness 1 colour the pixel centres with
            // 4 < d <= 5.
            if (d <= radius && d > radius - thickness) set(x, y, c);
        }
}

void Canvas::art(int x, int y, const std::vector<std::string>& rows, const std::vector<std::pair<char, Rgba>>& palette) {
    for (size_t j = 0; j < rows.size(); ++j)
        for (size_t i = 0; i < rows[j].size(); ++i) {
            char k = rows[j][i];
            if (k == '.' || k == ' ') continue;
            auto it = std::find_if(palette.begin(), palette.end(), [k](const auto& p) { return p.first == k; });
            if (it == palette.end()) throw std::runtime_error(std::string("pixel art uses an unknown colour key '") + k + "'");
            set(x + static_cast<int>(i), y + static_cast<int>(j), it->second);
        }
}

void Canvas::outline(Rgba c) {
    // Neighbours are read from this copy; testing the canvas being drawn would let fresh outline
    // pixels count as ink and spread further.
    Canvas copy = *this;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (copy.get(x, y).a != 0) continue;
            if (copy.get(x - 1, y).a || copy.get(x + 1, y).a || copy.get(x, y - 1).a || copy.get(x, y + 1).a) set(x, y, c);
        }
}

void Canvas::paste(const Canvas& from, int x, int y) {
    for (int j = 0; j < from.h; ++j)
        for (int i = 0; i < from.w; ++i) blend(x + i, y + j, from.get(i, j));
}

Canvas Canvas::tinted(Rgba tint) const {
    Canvas out = *this;
    for (Rgba& p : out.px) p = Rgba(p.r * tint.r / 255, p.g * tint.g / 255, p.b * tint.b / 255, p.a);
    return out;
}

Canvas Canvas::flippedX() const {
    Canvas out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.set(w - 1 - x, y, get(x, y));
    return out;
}

void Canvas::writePng(const std::string& path) const {
    // The row stride of w * 4 relies on Rgba being exactly four bytes in the order r, g, b, a.
    if (!stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) throw std::runtime_error("cannot write " + path);
}

void Canvas::writeJpg(const std::string& path, int quality) const {
    std::vector<uint8_t> rgb;
    rgb.reserve(px.size() * 3);
    for (const Rgba& p : px) rgb.insert(rgb.end(), {p.r, p.g, p.b});
    if (!stbi_write_jpg(path.c_str(), w, h, 3, rgb.data(), quality)) throw std::runtime_error("cannot write " + path);
}
