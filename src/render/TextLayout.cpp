/*
 * Walks a string once, moving a pen and handing glyphs and colours to callbacks. measure() runs
 * the same walk as drawing does, so sizes match what is drawn, and colorstr() writes the codes
 * that walk() reads back.
 */
#include "render/TextLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/Utf8.h"

namespace {

constexpr uint64_t HiddenGlyph = 0x25CF;

// One two-character pair as base 16, the way the standard conversion reads
// it (leading blanks and a sign allowed, digits up to the first non-digit).
std::optional<int> hexPair(const std::string& text, size_t pos) {
    // The caller guarantees two characters at pos. "4g" gives 4, "zz" gives nothing.
    char pair[3] = {text[pos], text[pos + 1], 0};
    char* end = nullptr;
    long value = std::strtol(pair, &end, 16);
    if (end == pair) return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

void TextLayout::walk(const Font& font, const std::string& text, bool hidden, const GlyphVisitor& onGlyph,
                      const ColourVisitor& onColour) {
    glm::ivec2 pen(0, 0);
    const int lineStep = font.getGlyphHeight() + 1;
    size_t pos = 0;
    while (pos < text.size()) {
        // Advances pos past the character, so below it stands on the first digit of a colour code.
        uint64_t c = utf8read(text, pos);
        if (c == '\n') {
            pen.y += lineStep;
            pen.x = 0;
        } else if (c == 7) {
            // A code at the start of an 8-byte text leaves pos at 1, and 7 < 8 passes; with 7
            // bytes the walk stops.
            if (pos + 6 >= text.size()) return;
            std::optional<int> r = hexPair(text, pos), g = hexPair(text, pos + 2), b = hexPair(text, pos + 4);
            if (onColour) onColour(r && g && b ? glm::vec3(*r, *g, *b) / 255.0f : glm::vec3(1, 0, 0));
            pos += 6;
        } else {
            const Font::Glyph& glyph = font.getGlyph(hidden ? HiddenGlyph : c);
            onGlyph(glyph, pen);
            pen.x += glyph.width + 1;
        }
    }
}

glm::ivec2 TextLayout::measure(const Font& font, const std::string& text, bool hidden) {
    glm::ivec2 size(0, font.getGlyphHeight());
    walk(font, text, hidden, [&](const Font::Glyph& glyph, glm::ivec2 pen) {
        // Glyphs 5 and 3 wide put the second pen at 6, giving width 9.
        size.x = std::max(size.x, pen.x + glyph.width);
        size.y = std::max(size.y, pen.y + font.getGlyphHeight());
    });
    return size;
}

std::string TextLayout::colorstr(RGBABytes colour) {
    // One code byte, six digits and the terminator.
    char code[8];
    std::snprintf(code, sizeof code, "\x07%02x%02x%02x", colour.r, colour.g, colour.b);
    return code;
}

std::string TextLayout::colorstr(glm::vec4 colour) {
    // 0.5 becomes 127.5, then 127, written as 7f.
    auto byte = [](float v) { return static_cast<uint8_t>(static_cast<int>(v * 255.0f)); };
    return colorstr(RGBABytes{byte(colour.r), byte(colour.g), byte(colour.b), 255});
}
