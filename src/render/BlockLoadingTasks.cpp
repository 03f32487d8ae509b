/*
 * Builds the tasks that load block icons, fluid textures and the voxel palette. Each task does its
 * pixel work and records its GPU commands where it runs, then leaves the submit, the wait and the
 * finishing steps to a callback given to onNextFrame. Without a graphics context the CPU part
 * alone is done. Every task raises progress by one at its end, so the total equals the number of
 * tasks. releaseGpuObjects later drops the palette's objects and the blocks' icon models.
 */
#include "render/BlockLoadingTasks.h"

#include <cstring>
#include <memory>
#include <glm/vec3.hpp>

#include "blocks/Block.h"
#include "blocks/BlockAtlas.h"
#include "blocks/BlockRegistry.h"
#include "blocks/TextureVoxelizer.h"
#include "content/Fluid.h"
#include "content/FluidRegistry.h"
#include "core/AssetManager.h"
#include "core/Bitmap.h"
#include "core/Log.h"
#include "core/VoxelSprite.h"
#include "render/GraphicsContext.h"
#include "render/Material.h"
#include "render/vk/Buffer.h"
#include "render/vk/BufferView.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorPool.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/Device.h"
#include "render/vk/Fence.h"
#include "render/world/Model.h"
#include "render/world/PaletteColors.h"
#include "render/world/VoxelSpriteRenderer.h"

namespace {

constexpr int iconSize = 8;

// The palette's GPU objects. Made on the loading worker, completed and read
// on the render thread.
struct PaletteGpu {
    std::shared_ptr<Vk::DescriptorPool> pool;
    std::shared_ptr<Vk::DescriptorSet> set;
    // Kept here until the upload's fence has signalled, because the recorded copies read from
    // them.
    std::shared_ptr<Vk::Buffer> paletteStaging, sampleStaging, colorStaging;
    std::shared_ptr<Vk::Buffer> palette, samples, colors;
    std::shared_ptr<Vk::BufferView> paletteView; // PaletteColors' frame divisors, one a texel
    std::shared_ptr<Vk::BufferView> colorView;   // PaletteColors' texels
    // Guards the set: false while a palette is being built or released, true once the render
    // thread has finished it.
    std::atomic<bool> ready{false};
};
PaletteGpu& paletteGpu() {
    // Made on first use and kept to the end of the program, so its GPU objects stay until
    // releaseGpuObjects lets go of them.
    static PaletteGpu gpu;
    return gpu;
}

std::shared_ptr<Vk::CommandBuffer> beginUpload(GraphicsContext& context) {
    std::shared_ptr<Vk::CommandBuffer> commands = context.createAsyncCommandBuffer();
    commands->reset();
    commands->begin(VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT);
    return commands;
}

// Render thread: ends and submits the recorded upload and waits for it.
void finishUpload(GraphicsContext& context, Vk::CommandBuffer& commands) {
    commands.end();
    // The fence holds the render thread until the GPU is done, so the caller may finalize
    // materials and drop staging buffers right after.
    Vk::Fence done(context.getDevice());
    commands.submit(&done);
    done.wait();
}

// An 8 × 8 material of those pixels; on the GPU when there is a context, its
// upload recorded into the commands.
std::shared_ptr<Material> makeIconMaterial(GraphicsContext* context, Vk::CommandBuffer* commands, const Bitmap& image,
                                           Material* target = nullptr) {
    std::shared_ptr<Material> made;
    // With a target the pixels go into that material and the returned pointer stays null; without
    // one a new material is made and returned.
    Material& material = target ? *target : *(made = std::make_shared<Material>(nullptr));
    // Copies the first 8 × 8 × 4 = 256 bytes, so the image has to be 8 pixels wide for the rows to
    // line up, and at least 8 high.
    std::vector<uint8_t> pixels(image.data(), image.data() + static_cast<size_t>(iconSize) * iconSize * 4);
    material.releaseGpuObjects();
    material.setPixels(iconSize, iconSize, std::move(pixels));
    if (context) {
        // The pixels are read from the material, since the local vector has been moved into it.
        material.addComponent(context->getDevice(), *commands, material.getPixels().data());
        material.buildMetadata(context->getDevice(), *commands);
        material.buildDescriptorSet(context->getDevice());
    }
    return made;
}

} // namespace

void BlockLoadingTasks::addLoadingTasks(BlockRegistry& registry, std::vector<Task>& tasks) {
    // Blocks share many face textures: each is decoded once for all the blocks' tasks, and let go
    // with the palette's task, which follows them.
    auto textures = std::make_shared<TextureVoxelizer::Cache>();
    registry.forEachBlock([&](Block& block) {
        // The tasks hold references to the registry and its blocks, which have to outlive them;
        // the cache is shared and lives as long as a task holds it.
        tasks.push_back([&registry, &block, textures](std::atomic<uint32_t>& progress) {
            TextureVoxelizer::Scope sharing(*textures);
            loadBlock(registry, block, progress);
        });
    });
    fluidRegistry.forEachFluid([&](Fluid* fluid) {
        tasks.push_back([fluid](std::atomic<uint32_t>& progress) {
            fluid->material = std::make_shared<Material>(nullptr);
            loadFluidTexture(fluid->getTexture(), *fluid->material, progress);
        });
    });
    BlockAtlas* atlas = &registry.getAtlas();
    // Has to run after the blocks' tasks: those pass the atlas to loadBlockSprites, and this one
    // uploads what the atlas holds.
    tasks.push_back([atlas, textures](std::atomic<uint32_t>& progress) {
        textures->clear();
        loadVoxelPalette(*atlas, progress);
    });
}

void BlockLoadingTasks::loadBlock(BlockRegistry& registry, Block& block, std::atomic<uint32_t>& progress) {
    Bitmap icon(glm::uvec2(iconSize, iconSize));
    VoxelSprite iconSprite(glm::ivec3(iconSize, iconSize, iconSize));
    block.loadBlockSprites(registry.getAtlas(), icon, iconSprite);

    GraphicsContext* context = GraphicsContext::instance;
    std::shared_ptr<Vk::CommandBuffer> commands = context ? beginUpload(*context) : nullptr;
    block.icon = makeIconMaterial(context, commands.get(), icon);
    // Averages the icon that was just drawn; a block whose icon is fully transparent keeps its
    // earlier map color.
    block.mapColor = computeMapColor(icon, block.mapColor);
    if (!context) {
        progress.fetch_add(1);
        return;
    }
    // The sprite is captured by value because the callback outlives this call; the block and
    // progress are references and have to last until it has run.
    GraphicsContext::onNextFrame([commands, &block, &progress, iconSprite](GraphicsContext& ctx) {
        finishUpload(ctx, *commands);
        block.icon->finalize();
        block.iconModel = VoxelSpriteRenderer(iconSprite).makeModel();
        progress.fetch_add(1);
    });
}

void BlockLoadingTasks::loadFluidTexture(const std::string& texture, Material& material,
                                         std::atomic<uint32_t>& progress) {
    Bitmap image = Bitmap::fromFileOrDefault(assets.resolve(formatString("blocktex/$+.png", texture)));
    // Fluid textures are 8 × 8: the upload takes the top-left 8 × 8 pixels,
    // transparent where a smaller image has none.
    Bitmap corner(glm::uvec2(iconSize, iconSize));
    const glm::uvec2 size = image.getSize();
    for (uint32_t y = 0; y < iconSize && y < size.y; ++y)
        for (uint32_t x = 0; x < iconSize && x < size.x; ++x) corner.setColor({x, y}, image.getColor({x, y}));

    GraphicsContext* context = GraphicsContext::instance;
    std::shared_ptr<Vk::CommandBuffer> commands = context ? beginUpload(*context) : nullptr;
    makeIconMaterial(context, commands.get(), corner, &material);
    if (!context) {
        progress.fetch_add(1);
        return;
    }
    GraphicsContext::onNextFrame([commands, &material, &progress](GraphicsContext& ctx) {
        finishUpload(ctx, *commands);
        material.finalize();
        progress.fetch_add(1);
    });
}

void BlockLoadingTasks::loadVoxelPalette(BlockAtlas& atlas, std::atomic<uint32_t>& progress) {
    atlas.prepareUpload();
    GraphicsContext* context = GraphicsContext::instance;
    if (!context) {
        atlas.finishUpload();
        progress.fetch_add(1);
        return;
    }
    const std::shared_ptr<Vk::Device>& device = context->getDevice();
    PaletteGpu& gpu = paletteGpu();
    // From here getVoxelPaletteDescSet returns null, so a reload does not hand out a half-built
    // set.
    gpu.ready = false;
    // Room for exactly one set: two texel buffers, at bindings 0 and 2, and one storage buffer, at
    // binding 1.
    gpu.pool = std::make_shared<Vk::DescriptorPool>(
        device,
        std::vector<VkDescriptorPoolSize>{{VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, 2}, {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1}},
        1);
    gpu.set = std::make_shared<Vk::DescriptorSet>(device, gpu.pool, GraphicsContext::voxelPaletteDescriptorSetLayout);
    std::shared_ptr<Vk::CommandBuffer> commands = beginUpload(*context);

    const auto& palette = atlas.getPalette();
    const auto& samples = atlas.getNodeSamples();
    const std::vector<glm::uvec4> colors = PaletteColors::build(palette);
    const std::vector<glm::uvec2> divisors = PaletteColors::buildFrameDivisors(palette);
    const VkDeviceSize paletteBytes = divisors.size() * sizeof(glm::uvec2);
    const VkDeviceSize sampleBytes = samples.size() * sizeof(BlockAtlas::NodeSample);
    const VkDeviceSize colorBytes = colors.size() * sizeof(glm::uvec4);
    auto staging = [&](VkDeviceSize bytes, const void* data) {
        auto buffer = std::make_shared<Vk::Buffer>(device, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, Vk::Buffer::hostMemory);
        std::memcpy(buffer->hostdata(), data, bytes);
        return buffer;
    };
    // The records are plain little-endian u32 words, as the shaders read them.
    gpu.paletteStaging = staging(paletteBytes, divisors.data());
    gpu.sampleStaging = staging(sampleBytes, samples.data());
    gpu.colorStaging = staging(colorBytes, colors.data());
    const VkBufferUsageFlags usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    // A texel view needs this usage bit on its buffer; the samples are bound as a plain storage
    // buffer and go without it.
    const VkBufferUsageFlags texelUsage = usage | VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT;
    gpu.palette = std::make_shared<Vk::Buffer>(device, paletteBytes, texelUsage, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    gpu.colors = std::make_shared<Vk::Buffer>(device, colorBytes, texelUsage, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // The programs read the palette through texel views, which the software driver fetches with
    // vector code; a view ends at the device's texel count.
    const VkDeviceSize maxTexels = device->getProperties().limits.maxTexelBufferElements;
    gpu.paletteView = std::make_shared<Vk::BufferView>(device, gpu.palette, VK_FORMAT_R32G32_UINT,
                                                       std::min<VkDeviceSize>(paletteBytes, maxTexels * sizeof(glm::uvec2)));
    gpu.colorView = std::make_shared<Vk::BufferView>(
        device, gpu.colors, VK_FORMAT_R32G32B32A32_UINT,
        std::min<VkDeviceSize>(colorBytes, maxTexels * sizeof(glm::uvec4)));
    gpu.samples = std::make_shared<Vk::Buffer>(device, sampleBytes, usage, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    for (auto [from, target] : {std::pair{gpu.paletteStaging.get(), gpu.palette.get()},
                                std::pair{gpu.sampleStaging.get(), gpu.samples.get()},
                                std::pair{gpu.colorStaging.get(), gpu.colors.get()}}) {
        // Each target is made ready for the copy, filled, and then given a barrier, so that
        // vertex, fragment and compute shaders read the copied data and not what was there before.
        commands->transitionBufferToTransferDst(*target);
        commands->copyBuffer(*from, 0, *target, 0, target->getSize());
        commands->barrier(*target, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                          VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                              VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                          VK_ACCESS_SHADER_READ_BIT);
    }
    GraphicsContext::onNextFrame([commands, &atlas, &progress](GraphicsContext& ctx) {
        finishUpload(ctx, *commands);
        PaletteGpu& done = paletteGpu();
        done.set->setUniformTexelBuffer(0, *done.paletteView);
        done.set->setStorageBuffer(1, *done.samples, 0, done.samples->getSize());
        done.set->setUniformTexelBuffer(2, *done.colorView);
        done.paletteStaging.reset();
        done.sampleStaging.reset();
        done.colorStaging.reset();
        // Set after the bindings are written, since from now on getVoxelPaletteDescSet hands the
        // set out.
        done.ready = true;
        atlas.finishUpload();
        progress.fetch_add(1);
    });
}

Vk::DescriptorSet* BlockLoadingTasks::getVoxelPaletteDescSet() {
    // The set is replaced by the next palette load and dropped by releaseGpuObjects, so fetch the
    // pointer anew rather than keep it.
    return paletteGpu().ready ? paletteGpu().set.get() : nullptr;
}

glm::vec4 BlockLoadingTasks::computeMapColor(const Bitmap& icon, const glm::vec4& previous) {
    glm::vec3 sum(0.0f);
    int count = 0;
    const glm::uvec2 size = icon.getSize();
    for (uint32_t y = 0; y < size.y; ++y) {
        for (uint32_t x = 0; x < size.x; ++x) {
            glm::vec4 linear = icon.getLinearColor({x, y});
            // Nearly invisible pixels are left out; the others count in full, whatever their
            // alpha.
            if (linear.a < 0.01f) continue;
            sum += glm::vec3(linear);
            ++count;
        }
    }
    if (count == 0) return previous;
    // The average is taken in linear light: a white and a black pixel give 0.5 linear, about 0.74
    // in sRGB, where averaging the sRGB values would give a darker 0.5.
    return glm::vec4(Bitmap::linearToSRGB(sum / static_cast<float>(count)), 1.0f);
}

void BlockLoadingTasks::releaseGpuObjects() {
    blockRegistry.forEachBlock([](Block& block) { block.iconModel.reset(); });
    PaletteGpu& gpu = paletteGpu();
    // This comes first, so that the set is no longer handed out while its parts go. The set goes
    // before the pool it came from, and the views before their buffers.
    gpu.ready = false;
    gpu.set.reset();
    gpu.pool.reset();
    gpu.paletteStaging.reset();
    gpu.sampleStaging.reset();
    gpu.colorStaging.reset();
    gpu.paletteView.reset();
    gpu.colorView.reset();
    gpu.palette.reset();
    gpu.samples.reset();
    gpu.colors.reset();
}
