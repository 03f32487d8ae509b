#pragma once
// A GUI device that records what the drawing hands it and reads the
// rectangles back in absolute GUI pixels, so widget tests can check what was
// drawn where, in which colour and with which clip. It reads window pixels
// back at the largest GUI scale, the one a painter begins with by default.
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "render/GuiBackend.h"

class Font;
class Material;

namespace testutil {

class GuiRecorder : public GuiBackend {
public:
    struct Rect {
        const Material* material;
        glm::ivec2 position; // top-left corner, absolute GUI pixels
        glm::ivec2 size;
        glm::ivec4 clip; // the scissor: x, y, width, height in GUI pixels
        glm::vec4 color;
        glm::ivec2 texPosition; // texels of the material
        glm::ivec2 texSize;
    };
    // Glyphs of one font drawn one after another on a line in one colour.
    struct Text {
        std::string text;
        glm::ivec2 position;
        glm::vec4 color;
    };

    void setViewport(const GuiViewportState& state) override;
    void bindMaterial(const Material& material) override;
    void drawGuiRect(const GuiRectInfo& info) override;

    void clear();
    // Rectangles drawn with the white material (solid rectangles and panels).
    std::vector<Rect> solids() const;
    // Every text drawn in the font, in drawing order.
    std::vector<Text> texts(const Font& font) const;
    // The first text run equal to the text.
    std::optional<Text> findText(const Font& font, const std::string& text) const;

    std::vector<Rect> rects;
    std::vector<GuiViewportState> viewports;

private:
    GuiViewportState current;
    const Material* bound = nullptr;
};

} // namespace testutil
