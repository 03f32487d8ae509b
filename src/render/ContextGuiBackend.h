#pragma once
// GUI drawing into the graphics context's frame: the painter a screen draws
// with between beginGui and endGui, recording into the frame's command buffer
// with the GUI pipeline.
//
// A material is drawn with its own descriptor set once its upload is
// complete. One that has pixels but no upload of its own (made in the program
// and drawn without a loading task) is uploaded here the first time it is
// bound, on the render thread; a material without pixels draws nothing.
#include <memory>
#include <unordered_map>

#include "render/GuiBackend.h"

class GraphicsContext;
class GuiPainter;
namespace Vk {
class DescriptorSet;
}

class ContextGuiBackend : public GuiBackend {
public:
    explicit ContextGuiBackend(GraphicsContext& context);
    ~ContextGuiBackend() override;

    void setViewport(const GuiViewportState& state) override;
    void bindMaterial(const Material& material) override;
    void drawGuiRect(const GuiRectInfo& info) override;

    // The frame's painter over the context, begun on the window's GUI size
    // at the window's GUI scale. Render thread only.
    static GuiPainter& beginPainter(GraphicsContext& context);
    // The context whose frame the painter draws (the one beginPainter gave);
    // null for any other painter, such as a recorder's.
    static GraphicsContext* contextOf(const GuiPainter& painter);
    // Frees the painter and the materials' GPU images; called once the
    // context is gone and the device idle.
    static void release();

private:
    struct GpuMaterial;
    std::shared_ptr<GpuMaterial> upload(const Material& material);

    GraphicsContext& context;
    std::unordered_map<const Material*, std::shared_ptr<GpuMaterial>> materials;
    bool materialBound = false;
};
