/*
 * Fills a cube image on one thread and hands it over on another. load and generate create the
 * image and its view as locals and record the GPU work into a command buffer; postJob ends that
 * buffer and queues a callback which submits it, waits and then stores both in the object. Until
 * that callback runs, the getters still return what was there before. Whatever the recorded
 * commands refer to travels in the callback, which keeps it alive while the GPU works. Without a
 * graphics context no image is made, but progress is still counted so that a loader waiting on it
 * can finish.
 */
#include "render/world/Cubemap.h"

#include <stb_image.h>

#include <cstring>
#include <optional>
#include <vector>

#include "core/AssetManager.h"
#include "core/Bitmap.h"
#include "core/Log.h"
#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorPool.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/DescriptorSetLayout.h"
#include "render/vk/Device.h"
#include "render/vk/Fence.h"
#include "render/vk/Image.h"
#include "render/vk/ImageView.h"
#include "render/vk/Pipeline.h"

// Constructing these sets a name and nothing else, so it needs no device. The name is also the
// folder that load reads its faces from.
Cubemap Cubemap::sunmap("sunmap");
Cubemap Cubemap::starNoise("starNoise");

namespace {

// The buffer is begun for a single submission and returned open; postJob ends it.
std::shared_ptr<Vk::CommandBuffer> beginCubemapCommands(GraphicsContext& context) {
    std::shared_ptr<Vk::CommandBuffer> commands = context.createAsyncCommandBuffer();
    commands->reset();
    commands->begin(VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT);
    return commands;
}

} // namespace

Cubemap::Cubemap(std::string name) : name(std::move(name)) {}

// Layer 2 of "sunmap" gives "cubemaps/sunmap/top.jpg". The layer indexes the array unchecked, so
// it must be 0 to 5.
std::string Cubemap::getFacePath(int layer) const { return formatString("cubemaps/$+/$+", name, faceNames[layer]); }

// Each pass of the loop checks one face, decodes it and records its copy, so all six layers go to
// the GPU in one submission.
void Cubemap::load(std::atomic<uint32_t>& progress) {
    Log::info(formatString("Loading cubemap '$+' ...", name));
    GraphicsContext* context = GraphicsContext::instance;
    // Null without a context; the uses below come after a check of context.
    std::shared_ptr<Vk::CommandBuffer> commands = context ? beginCubemapCommands(*context) : nullptr;
    std::shared_ptr<Vk::Image> loaded;
    std::shared_ptr<Vk::ImageView> loadedView;
    // Recording a copy does not read the buffer, so each staging buffer has to live until the GPU
    // has run the commands.
    std::vector<std::shared_ptr<void>> staging;
    uint32_t side = 0;
    for (int layer = 0; layer < 6; ++layer) {
        const std::string path = assets.resolve(getFacePath(layer));
        // The face's size is checked from its header before its pixels are decoded.
        int width = 0, height = 0, channels = 0;
        if (!stbi_info(path.c_str(), &width, &height, &channels) || width <= 0 || height <= 0)
            crash(formatString("Failed to load image file '$+'!", path));
        // The first face fixes the side that the other five must match.
        if (layer == 0) {
            side = static_cast<uint32_t>(width);
            if (width != height)
                crash(formatString("The cube map face '$+' is $+ × $+ pixels; faces must be square!", path, width,
                                   height));
            if (context && side > context->getDevice()->getProperties().limits.maxImageDimensionCube)
                crash(formatString("The cube map face '$+' is $+ pixels wide, more than the device allows!", path,
                                   side));
        } else if (static_cast<uint32_t>(width) != side || static_cast<uint32_t>(height) != side) {
            // Its pixels would be copied past the layer's end.
            crash(formatString("The cube map face '$+' is $+ × $+ pixels, the first face $+ × $+!", path, width,
                               height, side, side));
        }
        // The decoder refuses a size past its own limit.
        std::optional<Bitmap> face = Bitmap::fromFile(path);
        // The file is opened a second time for decoding, so the size is compared again: the memcpy
        // below reads side × side × 4 bytes from the bitmap.
        if (!face || face->getSize() != glm::uvec2(side, side))
            crash(formatString("Failed to load image file '$+'!", path));
        // The remaining faces are still checked when there is nothing to upload to.
        if (!context) continue;
        const std::shared_ptr<Vk::Device>& device = context->getDevice();
        if (layer == 0) {
            // Created here because the side is known only after the first face. The sRGB format
            // makes sampling return linear colour.
            loaded = std::make_shared<Vk::Image>(device, VK_IMAGE_TYPE_2D, side, side, VK_FORMAT_R8G8B8A8_SRGB,
                                                 VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                                                     VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                                                 VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 6,
                                                 VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT);
            loadedView = std::make_shared<Vk::ImageView>(device, loaded, VK_IMAGE_VIEW_TYPE_CUBE,
                                                         VK_IMAGE_ASPECT_COLOR_BIT);
            // Copies need the transfer layout. Starting from UNDEFINED discards the old contents,
            // which is fine as the copies overwrite every layer.
            commands->transitionImageLayout(*loaded, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
        }
        // Widened before multiplying: a side of 32768 needs 4294967296 bytes, which would wrap to
        // 0 in 32 bits.
        const size_t bytes = static_cast<size_t>(side) * side * 4;
        auto buffer = std::make_shared<Vk::Buffer>(device, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                                   Vk::Buffer::hostMemory);
        std::memcpy(buffer->hostdata(), face->data(), bytes);
        // Frees the decoded pixels before the next face is decoded; the staging buffer has its own
        // copy.
        face.reset();
        commands->copyBufferToImage(*buffer, *loaded, side, side, static_cast<uint32_t>(layer));
        staging.push_back(std::move(buffer));
    }
    if (!context) {
        progress.fetch_add(1);
        return;
    }
    // Recorded after the sixth copy, since the layers must stay in the transfer layout until then.
    commands->transitionImageLayout(*loaded, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    postJob(commands, loaded, loadedView, std::move(staging), progress);
}

// The program writes the texels straight into the image, so there is no staging copy. The program
// itself is needed just to build the pipeline and is not held for the submission.
void Cubemap::generate(glm::uvec2 size, const Vk::ShaderModule& program, std::atomic<uint32_t>& progress,
                       const std::vector<uint32_t>& data) {
    Log::info(formatString("Generating cubemap '$+' ...", name));
    GraphicsContext* context = GraphicsContext::instance;
    if (!context) {
        progress.fetch_add(1);
        return;
    }
    const std::shared_ptr<Vk::Device>& device = context->getDevice();
    std::shared_ptr<Vk::CommandBuffer> commands = beginCubemapCommands(*context);
    auto made = std::make_shared<Vk::Image>(device, VK_IMAGE_TYPE_2D, size.x, size.y, VK_FORMAT_R32G32B32A32_SFLOAT,
                                            VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_STORAGE_BIT |
                                                VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                                            VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 6, VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT);
    auto madeView = std::make_shared<Vk::ImageView>(device, made, VK_IMAGE_VIEW_TYPE_CUBE, VK_IMAGE_ASPECT_COLOR_BIT);
    // Shader storage writes need the GENERAL layout. The image is new, so there is no earlier work
    // to wait for and no earlier write to make visible.
    commands->barrier(*made, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                      VK_ACCESS_SHADER_WRITE_BIT, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL,
                      VK_IMAGE_ASPECT_COLOR_BIT);
    Vk::DescriptorSetLayout::Builder layoutBuilder;
    layoutBuilder.addBinding(0, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT);
    Vk::DescriptorPool::Builder poolBuilder;
    poolBuilder.addDescriptorType(VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1);
    std::shared_ptr<Vk::Buffer> words;
    // Binding 1 exists only when there are words, as Vulkan allows no buffer of size zero. The
    // program's own bindings have to agree with this.
    if (!data.empty()) {
        layoutBuilder.addBinding(1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT);
        poolBuilder.addDescriptorType(VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1);
        words = std::make_shared<Vk::Buffer>(device, data.size() * sizeof(uint32_t), VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                                             Vk::Buffer::hostMemory);
        std::memcpy(words->hostdata(), data.data(), data.size() * sizeof(uint32_t));
    }
    auto layout = layoutBuilder.build(device);
    auto pool = poolBuilder.build(device, 1);
    auto set = std::make_shared<Vk::DescriptorSet>(device, pool, layout);
    set->setStorageImage(0, *madeView);
    if (words) set->setStorageBuffer(1, *words, 0, VK_WHOLE_SIZE);
    std::shared_ptr<Vk::Pipeline> pipeline = Vk::Pipeline::ComputeBuilder().addDescriptorSetLayout(layout).build(device, program);
    commands->bindPipeline(VK_PIPELINE_BIND_POINT_COMPUTE, *pipeline);
    commands->bindDescriptorSet(VK_PIPELINE_BIND_POINT_COMPUTE, *pipeline, 0, *set);
    // Rounds up so that a partial tile gets a group too: a width of 100 gives (100 + 31) / 32 = 4
    // groups, while 64 gives exactly 2. The last group may therefore reach past the edge. The 6 is
    // one layer of groups per face.
    commands->dispatch((size.x + groupTexels - 1) / groupTexels, (size.y + groupTexels - 1) / groupTexels, 6);
    // Makes the compute writes visible to fragment shaders and moves the image to the layout they
    // sample it in.
    commands->barrier(*made, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT,
                      VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT, VK_IMAGE_LAYOUT_GENERAL,
                      VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_ASPECT_COLOR_BIT);
    // The recorded commands use these objects, so they must outlive the GPU work. words is a null
    // pointer when data was empty, which is harmless to hold.
    postJob(commands, made, madeView, {layout, set, pool, pipeline, words}, progress);
}

void Cubemap::postJob(std::shared_ptr<Vk::CommandBuffer> commands, std::shared_ptr<Vk::Image> made,
                      std::shared_ptr<Vk::ImageView> madeView, std::vector<std::shared_ptr<void>> held,
                      std::atomic<uint32_t>& progress) {
    commands->end();
    // The shared pointers are captured by value, but the cube map and the counter are not: both
    // must still exist when the callback runs.
    GraphicsContext::onNextFrame([this, commands, made, madeView, held, &progress](GraphicsContext& ctx) {
        Vk::Fence done(ctx.getDevice());
        commands->submit(&done);
        // Blocks the render thread until the GPU has finished, so the held objects can be let go
        // once the callback is destroyed.
        done.wait();
        image = made;
        view = madeView;
        // Counted last, so that whoever sees the count rise finds the image and view in place.
        progress.fetch_add(1);
    });
}

// The view goes before the image it was made from. Calling this on an empty or already released
// cube map does nothing.
void Cubemap::release() {
    view.reset();
    image.reset();
}

// Static objects are destroyed only at program exit, so their GPU objects are dropped here while
// the device still exists. A new static cube map has to be added to this list.
void Cubemap::releaseAll() {
    sunmap.release();
    starNoise.release();
}
