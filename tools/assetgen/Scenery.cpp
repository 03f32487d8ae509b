// The game's logo (the window's internal icon and its animation), the ping
// animation and the sky's cube map.
#include <cmath>

#include "AssetGen.h"
#include "AssetTree.h"
#include "Canvas.h"
#include "Palette.h"

namespace {

// A block seen from above at an angle, with a K on its front: 64 × 64.
Canvas logo(float sweep) {
    Canvas c(64, 64);
    const Rgba top = Rgba::hex(0x5fc98a), left = Rgba::hex(0x2f8f66), right = Rgba::hex(0x1f6b52);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            float fx = x + 0.5f - 32, fy = y + 0.5f;
            // Top rhombus between y 6 and 30; sides below it down to y 58.
            float d = std::abs(fx) / 26.0f + std::abs(fy - 18) / 12.0f;
            if (d <= 1.0f) c.set(x, y, top);
            else if (std::abs(fx) <= 26 && fy > 18 && fy < 18 + 28 + (1 - std::abs(fx) / 26.0f) * 12)
                c.set(x, y, fx < 0 ? left : right);
        }
    // K on the left face.
    c.art(12, 30, {"ww...ww", "ww..ww.", "ww.ww..", "wwww...", "ww.ww..", "ww..ww.", "ww...ww"}, {{'w', pal::white}});
    c.outline(pal::ink);
    // A light band sweeping across: sweep in [0, 1].
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            Rgba p = c.get(x, y);
            if (p.a == 0 || p == pal::ink) continue;
            float band = std::abs((x + y) / 128.0f - sweep);
            if (band < 0.06f) c.set(x, y, p.shade(1.0f + 0.5f * (1 - band / 0.06f)));
        }
    return c;
}

Canvas skyFace(int face) {
    // right, left, top, bottom, front, back
    const int n = 128;
    Canvas c(n, n);
    const Rgba zenith = Rgba::hex(0x2f64c8), horizon = Rgba::hex(0xbfdcf2), ground = Rgba::hex(0x4a5a6a);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float v = (y + 0.5f) / n;
            Rgba p;
            if (face == 2) p = zenith.mix(horizon, std::hypot(x + 0.5f - n / 2.0f, y + 0.5f - n / 2.0f) / n * 0.9f);
            else if (face == 3) p = ground;
            else p = v < 0.5f ? zenith.mix(horizon, v * 2) : horizon.mix(ground, std::min(1.0f, (v - 0.5f) * 6));
            c.set(x, y, p);
        }
    if (face == 4) { // the sun, on the front face
        c.disc(90, 40, 9, Rgba::hex(0xfff3c4));
        c.ring(90, 40, 13, 4, Rgba::hex(0xffe9a8).mix(Rgba::hex(0xbfdcf2), 0.5f));
    }
    return c;
}

} // namespace

void generateScenery(AssetTree& tree) {
    tree.writePng("logo.png", logo(-1.0f));
    const int logoFrames = 24;
    for (int f = 0; f < logoFrames; ++f)
        tree.writePng("animations/logo/" + std::to_string(f + 1) + ".png", logo(-0.2f + 1.4f * f / (logoFrames - 1)));

    // Ping: bars lighting one after another, then all dimming.
    for (int f = 0; f < 6; ++f) {
        Canvas c(8, 8);
        for (int i = 0; i < 4; ++i) {
            int height = 2 + i * 2;
            bool lit = f < 5 && i <= f && i >= f - 1;
            c.rect(i * 2, 8 - height, 1, height, lit ? pal::yellow : pal::shadow);
        }
        tree.writePng("animations/pinging/" + std::to_string(f + 1) + ".png", c);
    }

    const char* faces[6] = {"right", "left", "top", "bottom", "front", "back"};
    for (int i = 0; i < 6; ++i) tree.writeJpg(std::string("cubemaps/sunmap/") + faces[i] + ".jpg", skyFace(i), 92);
}
