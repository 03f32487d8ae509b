#pragma once
// The GUI's immediate-mode drawing: solid rectangles, materials and
// colour-coded text in nested, clipped viewports. Coordinates are GUI pixels
// (one GUI pixel is scale × scale window pixels, the scale given with the
// pass) relative to the current viewport's top-left corner. Every primitive becomes one rectangle for the backend;
// there is no batching.
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "render/GuiBackend.h"
#include "render/GuiScale.h"

class Font;
class Material;
class ToolTip;

class GuiPainter {
public:
    // A viewport and its clip rectangle, in absolute GUI pixels.
    struct VirtualViewport {
        int32_t x = 0, y = 0, width = 0, height = 0;
        int32_t clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;

        // The Vulkan viewport and scissor at the scale (window pixels per GUI
        // pixel); an empty or off-screen viewport gives a 1 × 1 viewport with
        // a scissor that draws nothing.
        GuiViewportState apply(int scale) const;
    };

    explicit GuiPainter(GuiBackend& backend);
    ~GuiPainter();
    GuiPainter(const GuiPainter&) = delete;
    GuiPainter& operator=(const GuiPainter&) = delete;

    // The start of a GUI pass over a GUI of the given size, each GUI pixel
    // scale × scale window pixels: one viewport covering it, applied, and no
    // tool tip.
    void begin(int guiWidth, int guiHeight, int scale = GuiScale::largest);
    // The GUI size of the pass, in GUI pixels.
    int getVirtualWidth() const { return guiWidth; }
    int getVirtualHeight() const { return guiHeight; }
    int getScale() const { return scale; }

    void pushViewport();
    // Moves the current viewport by offset and narrows it to size; its clip
    // becomes the intersection of the old clip and the new viewport.
    void clipViewport(glm::ivec2 offset, glm::ivec2 size);
    void popViewport();
    glm::ivec2 getAbsPos(glm::ivec2 position) const;
    const VirtualViewport& currentViewport() const { return viewports.back(); }

    void drawRect(int x, int y, int width, int height);
    void drawMaterial(const Material& material, int x, int y);
    // The top-left width × height of the material, unscaled; a larger
    // rectangle repeats the image.
    void drawMaterial(const Material& material, int x, int y, int width, int height);
    // A source rectangle (texels) stretched onto a destination rectangle.
    void drawMaterial(const Material& material, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh);
    // Colour codes change `color` for the rest of the text and leave it changed.
    void drawText(const Font& font, int x, int y, const std::string& text, bool hidden = false);

    // The pass's tool tip: the last widget to create one in a pass owns it.
    ToolTip& createToolTip();
    // Draws the tool tip, if any, at (x, y), moved left and up so that it
    // ends inside the GUI.
    void drawToolTip(int x, int y);

    // The drawing colour; it multiplies every primitive and is never reset.
    static glm::vec4 color;

private:
    GuiBackend& backend;
    std::vector<VirtualViewport> viewports;
    int guiWidth = 0;
    int guiHeight = 0;
    int scale = GuiScale::largest;
    std::unique_ptr<ToolTip> toolTip;
};
