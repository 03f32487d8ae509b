/*
 * Registers the named materials during static initialisation and turns decoded pixels into sampled
 * Vulkan images. load() decodes on the calling thread and records every copy into one command
 * buffer: the picture first, then the companions, then the metadata. A callback queued for the
 * next frame submits that buffer, waits for it and calls finalize(), which makes descriptorSet()
 * return the set. Materials that own GPU objects also sit in a shared locked set, so
 * releaseAllGpuObjects() can reach them.
 */
#include "render/Material.h"

#include <stb_image.h>

#include <cstring>
#include <mutex>
#include <unordered_set>

#include "core/AssetManager.h"
#include "core/Log.h"
#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorPool.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/Device.h"
#include "render/vk/Fence.h"
#include "render/vk/Image.h"
#include "render/vk/ImageView.h"
#include "render/vk/Sampler.h"

namespace {

// Every material holding GPU objects, so that they go before the device does.
struct GpuMaterials {
    // Held for each insert and erase, and for the whole of releaseAllGpuObjects().
    std::mutex lock;
    std::unordered_set<Material*> members;
};
GpuMaterials& gpuMaterials() {
    static GpuMaterials* materials = new GpuMaterials; // never destroyed: materials are static too
    return *materials;
}

// The bindings after the image, in order: blue, the grey colour, black, clear.
constexpr int companionCount = 4;
// Images take bindings 0 to companionCount, so 5 is the next one free. A change to companionCount
// must also change this, the colours in load() and the layout.
constexpr uint32_t metadataBinding = 5;

} // namespace

// The table is reached through a function so that it exists before the first
// named material registers itself during static initialisation.
std::unordered_map<std::string, Material*>& Material::table() {
    // Finished inside the constructor of the first named material, so it is destroyed after that
    // material, whose destructor still searches it.
    static std::unordered_map<std::string, Material*> materials;
    return materials;
}

const std::unordered_map<std::string, Material*>& Material::materialTable() { return table(); }

// The identifier becomes the name too: accept expands to Material Material::accept("accept").
#define KELMORVANE_DEFINE_MATERIAL(n) Material Material::n(#n);
KELMORVANE_MATERIALS(KELMORVANE_DEFINE_MATERIAL)
#undef KELMORVANE_DEFINE_MATERIAL
Material Material::white(nullptr);
Material Material::internalGameIcon(nullptr);

// A grey of 128 gives {128, 128, 128, 255}, which load() uploads as component 2.
Material::Material(const char* materialName, uint8_t grey) : name(materialName), greyColor{grey, grey, grey, 255} {
    if (name) table()[name] = this;
}

Material::~Material() {
    if (name) {
        // A later material of the same name may have taken the entry over; erasing without
        // comparing the pointer would drop the newer one.
        auto it = table().find(name);
        if (it != table().end() && it->second == this) table().erase(it);
    }
    // The set holds raw pointers, so the material must leave it before its memory goes.
    if (tracked) {
        std::lock_guard<std::mutex> guard(gpuMaterials().lock);
        gpuMaterials().members.erase(this);
    }
}

// Uses find() because operator[] would insert a null entry for an unknown name.
Material* Material::byName(const std::string& materialName) {
    auto it = table().find(materialName);
    return it == table().end() ? nullptr : it->second;
}

// Needs a name, since the path is built from it: heart loads images/heart.png.
void Material::load(std::atomic<uint32_t>& progress) {
    Log::info(formatString("Loading material '$+' ...", name));
    load(assets.resolve(formatString("images/$+.png", name)), progress);
}

// Without a graphics context this finishes before returning. With one, the queued callback still
// uses this material and progress, so both must outlive it.
void Material::load(const std::string& path, std::atomic<uint32_t>& progress) {
    int width = 0, height = 0, channels = 0;
    GraphicsContext* context = GraphicsContext::instance;
    std::shared_ptr<Vk::CommandBuffer> commands;
    if (context) {
        // addComponent() appends, so without this the old images would keep bindings 0 to 4 after
        // a reload.
        releaseGpuObjects(); // a material loaded again gets new images
        commands = context->createAsyncCommandBuffer();
        commands->reset();
        commands->begin(VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT);
    }
    // The final 4 forces RGBA output whatever the file stores; channels receives the file's own
    // count and plays no part in the size.
    uint8_t* decoded = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!decoded) crash(formatString("Failed to load image file '$+'!", path));
    std::vector<uint8_t> rgba(decoded, decoded + static_cast<size_t>(width) * height * 4);
    stbi_image_free(decoded);
    setPixels(width, height, std::move(rgba));
    if (!context) {
        progress.fetch_add(1);
        return;
    }
    const std::shared_ptr<Vk::Device>& device = context->getDevice();
    // Must follow setPixels(), whose size it uses. The picture becomes component 0, the fallback
    // in buildDescriptorSet().
    addComponent(device, *commands, pixels.data());
    const uint8_t companions[companionCount][4] = {
        {0, 0, 255, 255}, {greyColor.r, greyColor.g, greyColor.b, greyColor.a}, {0, 0, 0, 255}, {0, 0, 0, 0}};
    for (const auto& companion : companions) addComponent(device, *commands, companion, 1, 1);
    buildMetadata(device, *commands);
    buildDescriptorSet(device);
    // Capturing the shared pointer keeps the command buffer alive after load() returns.
    GraphicsContext::onNextFrame([this, commands, &progress](GraphicsContext& ctx) {
        commands->end();
        Vk::Fence done(ctx.getDevice());
        commands->submit(&done);
        // finalize() frees the staging buffers the copies read from, so the GPU must be done
        // first. Progress rises last, when the set is already available.
        done.wait();
        finalize();
        progress.fetch_add(1);
    });
}

// Touches only the CPU side; images already uploaded stay as they are until components are built
// again.
void Material::setPixels(int width, int height, std::vector<uint8_t> rgba) {
    m_width = width;
    m_height = height;
    pixels = std::move(rgba);
}

void Material::setSize(int width, int height) {
    m_width = width;
    m_height = height;
}

void Material::addComponent(const std::shared_ptr<Vk::Device>& device, Vk::CommandBuffer& commands,
                            const uint8_t* rgba) {
    addComponent(device, commands, rgba, m_width, m_height);
}

void Material::addComponent(const std::shared_ptr<Vk::Device>& device, Vk::CommandBuffer& commands,
                            const uint8_t* rgba, int width, int height) {
    // Runs before the casts below, which would turn a negative size into a huge unsigned one.
    if (width <= 0 || height <= 0)
        crash(formatString("Sanity check failed: a material image of $+ x $+ pixels", width, height));
    // Registers once, before the first GPU object exists. releaseAllGpuObjects() clears the flag,
    // so a later upload registers again.
    if (!tracked) {
        std::lock_guard<std::mutex> guard(gpuMaterials().lock);
        gpuMaterials().members.insert(this);
        tracked = true;
    }
    const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    Component component;
    component.staging = std::make_shared<Vk::Buffer>(device, static_cast<VkDeviceSize>(w) * h * 4,
                                                     VK_BUFFER_USAGE_TRANSFER_SRC_BIT, Vk::Buffer::hostMemory);
    // Four bytes a pixel, so 2 × 3 pixels copy 24 bytes. The caller's array may go once this
    // returns, as the companions on the stack of load() do.
    std::memcpy(component.staging->hostdata(), rgba, static_cast<size_t>(w) * h * 4);
    component.image = std::make_shared<Vk::Image>(device, VK_IMAGE_TYPE_2D, w, h, VK_FORMAT_R8G8B8A8_SRGB,
                                                  VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                                  VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    component.view =
        std::make_shared<Vk::ImageView>(device, component.image, VK_IMAGE_VIEW_TYPE_2D, VK_IMAGE_ASPECT_COLOR_BIT);
    // UNDEFINED lets the old contents be discarded, which is fine because the copy fills the whole
    // image. The copy needs the transfer layout and shaders need the read-only one, hence a
    // transition on either side.
    commands.transitionImageLayout(*component.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    commands.copyBufferToImage(*component.staging, *component.image, w, h, 0);
    commands.transitionImageLayout(*component.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                   VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    // The copy is only recorded so far, so the component keeps its staging buffer until
    // finalize().
    components.push_back(std::move(component));
}

// Takes the size and attribute word as they are now; a later setSize() or setMetadataWord() does
// not reach the buffer.
void Material::buildMetadata(const std::shared_ptr<Vk::Device>& device, Vk::CommandBuffer& commands) {
    metadataStaging = std::make_shared<Vk::Buffer>(device, 12, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, Vk::Buffer::hostMemory);
    metadataBuffer = std::make_shared<Vk::Buffer>(
        device, 12, VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
        VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // Little-endian like the host: width, height, attribute word.
    const uint32_t record[3] = {static_cast<uint32_t>(m_width), static_cast<uint32_t>(m_height), metadataWord};
    std::memcpy(metadataStaging->hostdata(), record, sizeof record);
    commands.transitionBufferToTransferDst(*metadataBuffer);
    commands.copyBuffer(*metadataStaging, *metadataBuffer, {VkBufferCopy{0, 0, 12}});
    // Makes the copied record visible to uniform reads in all three shader stages, which could
    // otherwise run ahead of the write.
    commands.barrier(*metadataBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                     VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                         VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                     VK_ACCESS_UNIFORM_READ_BIT);
}

// Call after buildMetadata(), whose buffer is bound at the end. The pool has room for exactly one
// set: five image samplers and one uniform buffer.
void Material::buildDescriptorSet(const std::shared_ptr<Vk::Device>& device) {
    if (components.empty()) crash("Sanity check failed: a material's descriptor set built without an image");
    descriptorPool = Vk::DescriptorPool::Builder()
                         .addDescriptorType(VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, companionCount + 1)
                         .addDescriptorType(VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1)
                         .build(device, 1);
    set = std::make_shared<Vk::DescriptorSet>(device, descriptorPool, GraphicsContext::materialLayout);
    // Every binding of the layout gets an image: the device may read them all.
    for (uint32_t binding = 0; binding <= companionCount; ++binding) {
        // With a single component, bindings 1 to 4 all show component 0; after load() there are
        // five and each binding has its own.
        const Component& component = binding < components.size() ? components[binding] : components[0];
        set->setImageSampler(binding, *component.view, Vk::Sampler::pixelated());
    }
    set->setUniformBuffer(metadataBinding, *metadataBuffer, 0, 12);
}

// Call only once the GPU has finished the copies. The flag is stored last, as it is what opens
// descriptorSet() to callers.
void Material::finalize() {
    for (Component& component : components) component.staging.reset();
    metadataStaging.reset();
    ready.store(true);
}

// The set exists from buildDescriptorSet() on, but its images are not filled until the upload has
// run, so the flag decides.
Vk::DescriptorSet* Material::descriptorSet() const { return ready.load() ? set.get() : nullptr; }

// Clears the flag first so that descriptorSet() gives null, and drops the set before the pool it
// came from. Pixels, size and registration stay.
void Material::releaseGpuObjects() {
    ready.store(false);
    components.clear();
    set.reset();
    descriptorPool.reset();
    metadataStaging.reset();
    metadataBuffer.reset();
}

// releaseGpuObjects() takes no lock and leaves the set alone, so it can be called while the lock
// is held and the loop runs. Clearing tracked spares the destructor a later erase.
void Material::releaseAllGpuObjects() {
    std::lock_guard<std::mutex> guard(gpuMaterials().lock);
    for (Material* material : gpuMaterials().members) {
        material->releaseGpuObjects();
        material->tracked = false;
    }
    gpuMaterials().members.clear();
}
