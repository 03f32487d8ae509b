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
    int width = 0, height = 0;
    std::shared_ptr<Vk::Image> image;
    std::shared_ptr<Vk::ImageView> view;
    std::shared_ptr<Vk::Buffer> metadata;
    std::shared_ptr<Vk::DescriptorSet> set;
};

namespace {

struct Frame {
    GraphicsContext* context;
    ContextGuiBackend backend;
    GuiPainter painter{backend};
    explicit Frame(GraphicsContext& c) : context(&c), backend(c) {}
};

std::unique_ptr<Frame>& frame() {
    static std::unique_ptr<Frame> current;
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
    materialBound = false;
    if (material.width() <= 0 || material.height() <= 0 || material.getPixels().empty()) return;
    std::shared_ptr<GpuMaterial>& gpu = materials[&material];
    if (!gpu || gpu->pixels != material.getPixels().data() || gpu->width != material.width() ||
        gpu->height != material.height()) {
        // Frames still in flight may read the old image.
        if (gpu) context.holdResource(gpu);
        gpu = upload(material);
    }
    context.cmdbuf().bindDescriptorSet(VK_PIPELINE_BIND_POINT_GRAPHICS, context.guiPipeline(), 0, *gpu->set);
    materialBound = true;
}

void ContextGuiBackend::drawGuiRect(const GuiRectInfo& info) {
    if (materialBound) context.drawGuiRect(info);
}

std::shared_ptr<ContextGuiBackend::GpuMaterial> ContextGuiBackend::upload(const Material& material) {
    const std::shared_ptr<Vk::Device>& device = context.getDevice();
    const uint32_t width = static_cast<uint32_t>(material.width()), height = static_cast<uint32_t>(material.height());
    const VkMemoryPropertyFlags host = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    auto gpu = std::make_shared<GpuMaterial>();
    gpu->pixels = material.getPixels().data();
    gpu->width = material.width();
    gpu->height = material.height();
    gpu->image = std::make_shared<Vk::Image>(device, VK_IMAGE_TYPE_2D, width, height, VK_FORMAT_R8G8B8A8_SRGB,
                                             VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                             VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    gpu->view = std::make_shared<Vk::ImageView>(device, gpu->image, VK_IMAGE_VIEW_TYPE_2D, VK_IMAGE_ASPECT_COLOR_BIT);
    gpu->metadata = std::make_shared<Vk::Buffer>(device, 12, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, host);
    const int32_t record[3] = {material.width(), material.height(), static_cast<int32_t>(material.getMetadataWord())};
    std::memcpy(gpu->metadata->hostdata(), record, sizeof record);

    const size_t bytes = static_cast<size_t>(width) * height * 4;
    Vk::Buffer staging(device, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, host);
    std::memcpy(staging.hostdata(), material.getPixels().data(), std::min(bytes, material.getPixels().size()));
    std::shared_ptr<Vk::CommandBuffer> commands = context.createAsyncCommandBuffer();
    commands->begin(VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT);
    commands->transitionImageLayout(*gpu->image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    commands->copyBufferToImage(staging, *gpu->image, width, height, 0);
    commands->transitionImageLayout(*gpu->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    commands->end();
    Vk::Fence done(device);
    commands->submit(&done);
    done.wait();

    auto pool = Vk::DescriptorPool::Builder()
                    .addDescriptorType(VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 5)
                    .addDescriptorType(VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1)
                    .build(device, 1);
    gpu->set = std::make_shared<Vk::DescriptorSet>(device, pool, GraphicsContext::materialLayout);
    // Every binding of the layout is written: lavapipe reads them all.
    for (uint32_t binding = 0; binding < 5; ++binding)
        gpu->set->setImageSampler(binding, *gpu->view, Vk::Sampler::pixelated());
    gpu->set->setUniformBuffer(5, *gpu->metadata, 0, 12);
    return gpu;
}

GuiPainter& ContextGuiBackend::beginPainter(GraphicsContext& context) {
    std::unique_ptr<Frame>& current = frame();
    if (!current || current->context != &context) current = std::make_unique<Frame>(context);
    current->painter.begin(context.getWindowWidth() / GuiPainter::PixelScale,
                           context.getWindowHeight() / GuiPainter::PixelScale);
    return current->painter;
}

void ContextGuiBackend::release() { frame().reset(); }
