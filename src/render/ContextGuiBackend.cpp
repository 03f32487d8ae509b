/*
 * Records GUI rectangles into the command buffer of the frame being drawn, through one painter
 * kept in a process-wide slot together with its backend. beginPainter makes or reuses that pair,
 * and contextOf and release work on the same slot. A rectangle takes its texture from the last
 * bindMaterial call, which binds either the material's own descriptor set or an image cached here
 * under the material's address. The flag materialBound carries the outcome to drawGuiRect, so
 * binding has to come first.
 */
#include "render/ContextGuiBackend.h"

#include <cstring>

#include "render/GraphicsContext.h"
#include "render/GuiPainter.h"
#include "render/Material.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorPool.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/Device.h"
#include "render/vk/Fence.h"
#include "render/vk/Image.h"
#include "render/vk/ImageView.h"
#include "render/vk/Pipeline.h"
#include "render/vk/Sampler.h"

struct ContextGuiBackend::GpuMaterial {
    // What the image was made from, so that new pixels make a new image.
    const void* pixels = nullptr;
    // Compared together with the pixel address; the pixels' content is not compared.
    int width = 0, height = 0;
    GraphicsContext::MaterialImage image;
};

namespace {

// The backend is declared before the painter because members are built in that order and the
// painter is built on the backend; destruction runs the other way round.
struct PaintFrame {
    GraphicsContext* context;
    ContextGuiBackend backend;
    GuiPainter painter{backend};
    explicit PaintFrame(GraphicsContext& c) : context(&c), backend(c) {}
};

std::unique_ptr<PaintFrame>& frame() {
    static std::unique_ptr<PaintFrame> current;
    return current;
}

} // namespace

ContextGuiBackend::ContextGuiBackend(GraphicsContext& context) : context(context) {}

ContextGuiBackend::~ContextGuiBackend() = default;

void ContextGuiBackend::setViewport(const GuiViewportState& state) {
    context.cmdbuf().setViewport(state.x, state.y, state.width, state.height, 0.0f, 1.0f);
    context.cmdbuf().setScissor({{state.scissorX, state.scissorY}, {state.scissorWidth, state.scissorHeight}});
}

void ContextGuiBackend::bindMaterial(const Material& material) {
    // Cleared first, so that after a material without pixels the next rectangles are skipped
    // instead of drawn with the previous material's texture.
    materialBound = false;
    if (Vk::DescriptorSet* uploaded = material.descriptorSet()) {
        context.cmdbuf().bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, context.guiPipeline(), 0, *uploaded);
        materialBound = true;
        return;
    }
    if (material.width() <= 0 || material.height() <= 0 || material.getPixels().empty()) return;
    // A material not seen before gets an empty entry here, and the reference lets the upload below
    // fill it in place.
    std::shared_ptr<GpuMaterial>& gpu = materials[&material];
    if (!gpu || gpu->pixels != material.getPixels().data() || gpu->width != material.width() ||
        gpu->height != material.height()) {
        // Frames still in flight may read the old image.
        if (gpu) context.holdResource(gpu);
        gpu = upload(material);
    }
    context.cmdbuf().bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, context.guiPipeline(), 0, *gpu->image.set);
    materialBound = true;
}

void ContextGuiBackend::drawGuiRect(const GuiRectInfo& info) {
    if (materialBound) context.drawGuiRect(info);
}

std::shared_ptr<ContextGuiBackend::GpuMaterial> ContextGuiBackend::upload(const Material& material) {
    auto gpu = std::make_shared<GpuMaterial>();
    gpu->pixels = material.getPixels().data();
    gpu->width = material.width();
    gpu->height = material.height();
    // This waits on a fence until the copy is done, so the set can be bound at once in the frame
    // being recorded.
    gpu->image = context.uploadMaterialImage(material.getPixels().data(), material.getPixels().size(),
                                             static_cast<uint32_t>(material.width()),
                                             static_cast<uint32_t>(material.height()), material.getMetadataWord());
    return gpu;
}

GuiPainter& ContextGuiBackend::beginPainter(GraphicsContext& context) {
    std::unique_ptr<PaintFrame>& current = frame();
    // A different context gets a new pair, which also drops the images cached for the old one.
    if (!current || current->context != &context) current = std::make_unique<PaintFrame>(context);
    const glm::ivec2 size = context.getGuiSize();
    current->painter.begin(size.x, size.y, context.getGuiScale());
    return current->painter;
}

GraphicsContext* ContextGuiBackend::contextOf(const GuiPainter& painter) {
    const std::unique_ptr<PaintFrame>& current = frame();
    // The painter is recognised by its address alone.
    return current && &current->painter == &painter ? current->context : nullptr;
}

void ContextGuiBackend::release() { frame().reset(); }
