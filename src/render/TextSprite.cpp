/*
 * Measures the text, fills a box with background and walks the text again to set a voxel for each
 * glyph pixel that is not fully transparent.
 */
#include "render/TextSprite.h"

#include "render/Font.h"
#include "render/TextLayout.h"

TextSprite TextSprite::fromText(const Font& font, const std::string& text, RGBABytes background, RGBABytes foreground) {
    glm::ivec2 textSize = TextLayout::measure(font, text);
    const int w = textSize.x, h = textSize.y;
    TextSprite sprite;
    sprite.size = glm::ivec3(w + 2, 2, h + 2);
    sprite.voxels.assign(static_cast<size_t>(sprite.size.x) * sprite.size.y * sprite.size.z, background);
    const int glyphHeight = font.getGlyphHeight();
    TextLayout::walk(font, text, false, [&](const Font::Glyph& glyph, glm::ivec2 pen) {
        for (int j = 0; j < glyphHeight; ++j)
            for (int i = 0; i < glyph.width; ++i) {
                RGBABytes texel = glyph.sheet->bitmap.getColor(glm::uvec2(glyph.position.x + i, glyph.position.y + j));
                if (texel.a == 0) continue;
                // Column 0 lands at x = w and column w - 1 at x = 1, leaving 0 and w + 1 as the
                // frame. Rows run the same way, so the top row has the highest z.
                int x = w - (pen.x + i), z = h - (pen.y + j);
                sprite.voxels[x + sprite.size.x * (1 + sprite.size.y * z)] = foreground;
            }
    });
    return sprite;
}
