/*
 * Turns the matrices and viewports that GUI drawing hands over back into whole pixels and texels,
 * and glyph rectangles back into strings. As on a real device, the viewport and material set last
 * apply to each rectangle until they are replaced. The queries work from the recorded rectangles
 * on every call, so a test clears the recorder between frames to see one frame alone.
 */
#include "support/client/GuiRecorder.h"

#include <cmath>
#include <map>
#include <utility>

#include "core/Utf8.h"
#include "render/Font.h"
#include "render/GuiScale.h"
#include "render/Material.h"

namespace testutil {

void GuiRecorder::setViewport(const GuiViewportState& state) {
    current = state;
    viewports.push_back(state);
}

void GuiRecorder::bindMaterial(const Material& material) { bound = &material; }

void GuiRecorder::drawGuiRect(const GuiRectInfo& info) {
    // The viewport in GUI pixels; the matrices map the unit square into it.
    constexpr float scale = GuiScale::largest;
    constexpr int whole = GuiScale::largest;
    const float W = current.width / scale, H = current.height / scale;
    const glm::vec2 corner(current.x / scale, current.y / scale);
    // Undoes floating-point error: plain truncation would turn 9.9999 into 9.
    auto round = [](float v) { return static_cast<int>(std::lround(v)); };
    Rect rect;
    rect.material = bound;
    // Clip space runs from -1 to 1, hence the +1 and the half. In a viewport 200 GUI pixels wide
    // at corner 0, an offset of -0.9 gives x = 0.1 * 200 / 2 = 10, and a scale of 0.1 gives a
    // width of 10.
    rect.position = glm::ivec2(round(corner.x + (info.rectMatrix[3][0] + 1) * W / 2),
                               round(corner.y + (info.rectMatrix[3][1] + 1) * H / 2));
    rect.size = glm::ivec2(round(info.rectMatrix[0][0] * W / 2), round(info.rectMatrix[1][1] * H / 2));
    rect.clip =
        glm::ivec4(current.scissorX / whole, current.scissorY / whole, static_cast<int>(current.scissorWidth) / whole,
                   static_cast<int>(current.scissorHeight) / whole);
    rect.color = info.color;
    // With no material bound, the texture position and size come out as zero.
    const float w = bound ? static_cast<float>(bound->width()) : 0, h = bound ? static_cast<float>(bound->height()) : 0;
    rect.texPosition = glm::ivec2(round(info.texMatrix[3][0] * w), round(info.texMatrix[3][1] * h));
    rect.texSize = glm::ivec2(round(info.texMatrix[0][0] * w), round(info.texMatrix[1][1] * h));
    rects.push_back(rect);
}

// Drops only the recorded lists; the current viewport and material stay in force.
void GuiRecorder::clear() {
    rects.clear();
    viewports.clear();
}

std::vector<GuiRecorder::Rect> GuiRecorder::solids() const {
    std::vector<Rect> result;
    for (const Rect& r : rects)
        if (r.material == &Material::white) result.push_back(r);
    return result;
}

std::vector<GuiRecorder::Text> GuiRecorder::texts(const Font& font) const {
    // A glyph is recognised by its sheet's material and its top-left texel. Should two code points
    // share both, the one visited last wins.
    std::map<std::pair<const Material*, std::pair<int, int>>, std::pair<uint64_t, int>> glyphs;
    for (const auto& [codePoint, glyph] : font.getGlyphs())
        glyphs[{&glyph.sheet->material, {glyph.position.x, glyph.position.y}}] = {codePoint, glyph.width};
    std::vector<Text> result;
    glm::ivec2 next(0, 0);
    for (const Rect& r : rects) {
        auto found = glyphs.find({r.material, {r.texPosition.x, r.texPosition.y}});
        // A rectangle that is no glyph of this font is skipped without ending the run, as next
        // stays unchanged.
        if (found == glyphs.end()) continue;
        // A glyph joins the run only at the exact spot where the next one is due: after a glyph 3
        // wide at x = 10, that is x = 14 on the same y. A different gap, line or colour starts a
        // new text.
        const bool continues = !result.empty() && r.position == next && r.color == result.back().color;
        if (!continues) result.push_back({"", r.position, r.color});
        result.back().text += utf8char(found->second.first);
        next = r.position + glm::ivec2(found->second.second + 1, 0);
    }
    return result;
}

std::optional<GuiRecorder::Text> GuiRecorder::findText(const Font& font, const std::string& text) const {
    for (const Text& t : texts(font))
        if (t.text == text) return t;
    return std::nullopt;
}

} // namespace testutil
