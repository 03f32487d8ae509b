#pragma once
// GUI drawing into the graphics context's frame: the painter a screen draws
// with between beginGui and endGui. A rectangle reaches the device only once
// its material has a GPU image to bind; until the material upload exists the
// pass records nothing, so screens draw the same calls either way.
#include "render/GuiBackend.h"

class GraphicsContext;
class GuiPainter;

class ContextGuiBackend : public GuiBackend {
public:
    explicit ContextGuiBackend(GraphicsContext& context) : context(context) {}

    void setViewport(const GuiViewportState& state) override;
    void bindMaterial(const Material& material) override;
    void drawGuiRect(const GuiRectInfo& info) override;

    // The frame's painter over the context, begun on the window's GUI size
    // (window pixels divided by 4). Main thread only.
    static GuiPainter& beginPainter(GraphicsContext& context);

private:
    GraphicsContext& context;
    bool materialBound = false;
};
