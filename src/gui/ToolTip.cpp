/*
 * Collects coloured lines and draws them as a framed box sized to its text. Lines are added first;
 * getSize and draw then measure them afresh with the same arithmetic, so a change to one must be
 * made in the other.
 */
#include "gui/ToolTip.h"

#include <algorithm>

#include "gui/Color.h"
#include "render/Font.h"
#include "render/GuiPainter.h"
#include "render/TextLayout.h"

void ToolTip::addLine(glm::vec4 color, const std::string& text) {
    size_t start = 0;
    // A piece is stored before the end is tested, so an empty text adds one empty line and "a\n"
    // adds two.
    while (true) {
        size_t end = text.find('\n', start);
        lines.push_back({color, text.substr(start, end == std::string::npos ? std::string::npos : end - start)});
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

void ToolTip::addLine(const std::string& text) { addLine(Color::faded, text); }

namespace {
int widestLine(const std::vector<ToolTip::Line>& lines) {
    int widest = 0;
    for (const ToolTip::Line& line : lines) widest = std::max(widest, TextLayout::measure(Font::generic, line.text).x);
    return widest;
}
} // namespace

glm::ivec2 ToolTip::getSize() const {
    const int n = static_cast<int>(lines.size());
    // With glyphs 8 high, two lines give 9 * 2 + 3 = 21. The 4 is a border and a free pixel on
    // either side.
    return {widestLine(lines) + 4, (Font::generic.getGlyphHeight() + 1) * n + 3};
}

void ToolTip::draw(GuiPainter& ctx, int x, int y) const {
    if (lines.empty()) return;
    const int L = Font::generic.getGlyphHeight(), M = widestLine(lines);
    const int H = (L + 1) * static_cast<int>(lines.size());
    GuiPainter::color = Color::faded;
    ctx.drawRect(x, y, M + 4, 1);
    ctx.drawRect(x, y, 1, H + 3);
    ctx.drawRect(x + M + 3, y, 1, H + 3);
    ctx.drawRect(x, y + H + 2, M + 4, 1);
    GuiPainter::color = glm::vec4(0, 0, 0, 0.95f);
    ctx.drawRect(x + 1, y + 1, M + 2, H + 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        GuiPainter::color = lines[i].color;
        ctx.drawText(Font::generic, x + 2, y + 2 + static_cast<int>(i) * (L + 1), lines[i].text);
    }
}
