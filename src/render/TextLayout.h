#pragma once
// How text in a bitmap font is laid out, shared by the text drawer, text
// measuring and text sprites: UTF-8 code points, a line feed starting a new
// line glyph height + 1 pixels lower, each glyph advancing the pen by its
// width + 1, and colour codes (the byte 0x07 and six hexadecimal digits
// RRGGBB) setting the colour for the rest of the text.
#include <functional>
#include <optional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "core/RGBABytes.h"
#include "render/Font.h"

class TextLayout {
public:
    // Called for each glyph with its pen position (from the text's top-left).
    using GlyphVisitor = std::function<void(const Font::Glyph& glyph, glm::ivec2 pen)>;
    // Called for each colour code with the red, green and blue it sets.
    using ColourVisitor = std::function<void(glm::vec3 rgb)>;

    // Walks the text; with hidden set every character shows U+25CF (password
    // fields), line feeds and colour codes still apply. A colour code needs
    // its six characters and at least one byte after them, else the walk
    // ends there; digits that do not convert give red.
    static void walk(const Font& font, const std::string& text, bool hidden, const GlyphVisitor& onGlyph,
                     const ColourVisitor& onColour = nullptr);

    // Width and height the text takes: (0, glyph height) when empty; the
    // spacing pixel after a line's last glyph is not counted.
    static glm::ivec2 measure(const Font& font, const std::string& text, bool hidden = false);

    // The colour code of a colour: 0x07 and lower-case "rrggbb" (alpha not written).
    static std::string colorstr(RGBABytes colour);
    // The same from floats, each channel × 255 and truncated.
    static std::string colorstr(glm::vec4 colour);
};
