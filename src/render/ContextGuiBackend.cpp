#include "render/ContextGuiBackend.h"

#include <memory>

#include "render/GraphicsContext.h"
#include "render/GuiPainter.h"

void ContextGuiBackend::setViewport(const GuiViewportState&) {}

void ContextGuiBackend::bindMaterial(const Material&) {
    // Materials have no GPU image yet: nothing to bind, so nothing is drawn.
    materialBound = false;
}

void ContextGuiBackend::drawGuiRect(const GuiRectInfo&) {
    if (!materialBound) return;
}

GuiPainter& ContextGuiBackend::beginPainter(GraphicsContext& context) {
    struct Frame {
        GraphicsContext* context;
        ContextGuiBackend backend;
        GuiPainter painter{backend};
        explicit Frame(GraphicsContext& c) : context(&c), backend(c) {}
    };
    static std::unique_ptr<Frame> frame;
    if (!frame || frame->context != &context) frame = std::make_unique<Frame>(context);
    frame->painter.begin(context.getWindowWidth() / GuiPainter::PixelScale,
                         context.getWindowHeight() / GuiPainter::PixelScale);
    return frame->painter;
}
