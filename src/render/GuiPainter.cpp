/*
 * Turns GUI drawing calls into viewport, material and rectangle calls on the backend. Rectangles,
 * images and glyphs all end in the nine-argument drawMaterial, which places them relative to the
 * top entry of the viewport stack. begin has to run before any drawing because it seeds that
 * stack, and each push needs a matching pop. A push only copies the top entry, so the backend
 * hears nothing until the copy is narrowed or popped. The colour is static, shared by all painters
 * and read at the moment of each draw.
 */
#include "render/GuiPainter.h"

#include <algorithm>

#include "gui/ToolTip.h"
#include "render/Font.h"
#include "render/Material.h"
#include "render/TextLayout.h"

glm::vec4 GuiPainter::color(0.0f, 0.0f, 0.0f, 0.0f);

GuiViewportState GuiPainter::VirtualViewport::apply(int scale) const {
    GuiViewportState state;
    // Only the left and top edges are tested here; a viewport past the right or bottom edge passes
    // and is stopped by its empty clip instead.
    if (width > 0 && height > 0 && x + width > 0 && y + height > 0) {
        state.x = static_cast<float>(x * scale);
        state.y = static_cast<float>(y * scale);
        state.width = static_cast<float>(width * scale);
        state.height = static_cast<float>(height * scale);
        // The clip origin cannot be negative, which Vulkan demands of a scissor: begin starts it
        // at 0 and clipViewport only raises it. The viewport origin may be negative.
        state.scissorX = clipX * scale;
        state.scissorY = clipY * scale;
        // A viewport wholly outside its parent's clip has an empty clip.
        state.scissorWidth = static_cast<uint32_t>(std::max(0, clipWidth) * scale);
        state.scissorHeight = static_cast<uint32_t>(std::max(0, clipHeight) * scale);
    } else {
        // Vulkan requires a viewport width above zero, so the empty case uses one pixel at (0, 0)
        // and a scissor at (3, 3) that does not touch it.
        state.width = 1;
        state.height = 1;
        state.scissorX = 3;
        state.scissorY = 3;
        state.scissorWidth = 1;
        state.scissorHeight = 1;
    }
    return state;
}

GuiPainter::GuiPainter(GuiBackend& backend) : backend(backend) {}

GuiPainter::~GuiPainter() = default;

void GuiPainter::begin(int width, int height, int windowPixels) {
    guiWidth = width;
    guiHeight = height;
    scale = windowPixels;
    toolTip.reset();
    // assign also discards entries left over from an earlier pass.
    viewports.assign(1, VirtualViewport{0, 0, guiWidth, guiHeight, 0, 0, guiWidth, guiHeight});
    backend.setViewport(viewports.back().apply(scale));
}

void GuiPainter::pushViewport() { viewports.push_back(viewports.back()); }

void GuiPainter::clipViewport(glm::ivec2 offset, glm::ivec2 size) {
    VirtualViewport& v = viewports.back();
    v.x += offset.x;
    v.y += offset.y;
    // The minimum keeps the right edge inside the old viewport: width 200, offset 20 and size 300
    // give 180, not 300.
    v.width = std::min(v.width - offset.x, size.x);
    v.height = std::min(v.height - offset.y, size.y);
    // The new clip origin stays in locals because the two lines below still need the old origin to
    // find the old right and bottom edges.
    int32_t clipX = std::max(v.clipX, v.x), clipY = std::max(v.clipY, v.y);
    v.clipWidth = std::min(v.clipX + v.clipWidth, v.x + v.width) - clipX;
    v.clipHeight = std::min(v.clipY + v.clipHeight, v.y + v.height) - clipY;
    v.clipX = clipX;
    v.clipY = clipY;
    backend.setViewport(v.apply(scale));
}

// At least one entry must remain after the pop, since back() on an empty vector is undefined.
void GuiPainter::popViewport() {
    viewports.pop_back();
    backend.setViewport(viewports.back().apply(scale));
}

glm::ivec2 GuiPainter::getAbsPos(glm::ivec2 position) const {
    return position + glm::ivec2(viewports.back().x, viewports.back().y);
}

void GuiPainter::drawRect(int x, int y, int width, int height) {
    drawMaterial(Material::white, 0, 0, width, height, x, y, width, height);
}

void GuiPainter::drawMaterial(const Material& material, int x, int y) {
    drawMaterial(material, 0, 0, material.width(), material.height(), x, y, material.width(), material.height());
}

void GuiPainter::drawMaterial(const Material& material, int x, int y, int width, int height) {
    drawMaterial(material, 0, 0, width, height, x, y, width, height);
}

void GuiPainter::drawMaterial(const Material& material, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    const VirtualViewport& v = viewports.back();
    // The matrices divide by the viewport size, so an empty viewport has to leave before they are
    // built.
    if (v.width < 1 || v.height < 1) return;
    backend.bindMaterial(material);
    const float W = static_cast<float>(v.width), H = static_cast<float>(v.height);
    const float w = static_cast<float>(material.width()), h = static_cast<float>(material.height());
    GuiRectInfo info;
    // Clip space runs from -1 to 1 across the viewport: with W 200, dx 50 and dw 100, the unit
    // square's sides land at -0.5 and 0.5. Vulkan's y axis points down, so y needs no flip.
    info.rectMatrix = glm::mat4(glm::vec4(2.0f * dw / W, 0, 0, 0), glm::vec4(0, 2.0f * dh / H, 0, 0), glm::vec4(0, 0, 1, 0),
                                glm::vec4(2.0f * dx / W - 1.0f, 2.0f * dy / H - 1.0f, 0, 1));
    info.texMatrix = glm::mat4(glm::vec4(sw / w, 0, 0, 0), glm::vec4(0, sh / h, 0, 0), glm::vec4(0, 0, 1, 0),
                               glm::vec4(sx / w, sy / h, 0, 1));
    info.color = color;
    backend.drawGuiRect(info);
}

void GuiPainter::drawText(const Font& font, int x, int y, const std::string& text, bool hidden) {
    const int glyphHeight = font.getGlyphHeight();
    // Source and destination sizes are equal, so glyphs are never stretched. The colour callback
    // replaces only red, green and blue and keeps the caller's alpha.
    TextLayout::walk(
        font, text, hidden,
        [&](const Font::Glyph& glyph, glm::ivec2 pen) {
            drawMaterial(glyph.sheet->material, glyph.position.x, glyph.position.y, glyph.width, glyphHeight, x + pen.x,
                         y + pen.y, glyph.width, glyphHeight);
        },
        [](glm::vec3 rgb) { color = glm::vec4(rgb, color.a); });
}

// A second call destroys the previous tool tip, so references returned earlier in the pass become
// invalid.
ToolTip& GuiPainter::createToolTip() {
    toolTip = std::make_unique<ToolTip>();
    return *toolTip;
}

void GuiPainter::drawToolTip(int x, int y) {
    if (!toolTip) return;
    glm::ivec2 size = toolTip->getSize();
    // A tool tip 60 wide asked for at x 300 in a GUI 320 wide moves to 260; one wider than the GUI
    // gets a negative x.
    toolTip->draw(*this, std::min(x, guiWidth - size.x), std::min(y, guiHeight - size.y));
}
