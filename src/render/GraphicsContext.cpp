#include "render/GraphicsContext.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "core/AssetManager.h"
#include "core/KelmorvaneClient.h"
#include "core/KelmorvaneSession.h"
#include "core/Log.h"
#include "core/PerfHistory.h"
#include "core/UniqueID.h"
#include "core/Version.h"
#include "platform/Sdl.h"
#include "render/BlockLoadingTasks.h"
#include "render/GuiScale.h"
#include "render/IndexedUnitCube.h"
#include "render/Material.h"
#include "render/vk/Buffer.h"
#include "render/vk/Image.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/DescriptorPool.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/CommandPool.h"
#include "render/vk/DescriptorSetLayout.h"
#include "render/vk/Device.h"
#include "render/vk/Fence.h"
#include "render/vk/Framebuffer.h"
#include "render/vk/ImageView.h"
#include "render/vk/Instance.h"
#include "render/vk/MemoryAllocator.h"
#include "render/vk/Pipeline.h"
#include "render/vk/QueryPool.h"
#include "render/vk/RenderPass.h"
#include "render/vk/Sampler.h"
#include "render/vk/Semaphore.h"
#include "render/vk/ShaderModule.h"
#include "render/vk/Surface.h"
#include "render/vk/Swapchain.h"
#include "render/world/Cubemap.h"
#include "render/world/Model.h"
#include "screens/Display.h"
#include "screens/WorldDisplay.h"

GraphicsContext* GraphicsContext::instance = nullptr;
std::atomic<int> GraphicsContext::m_numPendingSubmissions{0};
std::atomic<uint64_t> GraphicsContext::m_frameCounter{0};
CommandQueue<GraphicsContext> GraphicsContext::m_asyncCommandQueue;
std::shared_ptr<Vk::DescriptorSetLayout> GraphicsContext::materialLayout;
std::shared_ptr<Vk::DescriptorSetLayout> GraphicsContext::voxelPaletteDescriptorSetLayout;
std::shared_ptr<Vk::DescriptorSetLayout> GraphicsContext::arrayDescriptorSetLayout;
std::shared_ptr<Vk::DescriptorSetLayout> GraphicsContext::texelDescriptorSetLayout;
std::shared_ptr<Vk::Pipeline> GraphicsContext::svoUpdatePipeline;

GraphicsContext::GraphicsContext() {
    std::string logoPath = assets.resolve("logo.png");
    int logoWidth = 0, logoHeight = 0, channels = 0;
    unsigned char* logo = stbi_load(logoPath.c_str(), &logoWidth, &logoHeight, &channels, 4);
    if (!logo) crash(formatString("Failed to load the window icon `$+`!", logoPath));
    // The icon is 64 x 64 whatever the file's size; never read past its pixels.
    std::vector<uint8_t> icon(64 * 64 * 4, 0);
    std::memcpy(icon.data(), logo, std::min(icon.size(), static_cast<size_t>(logoWidth) * logoHeight * 4));
    stbi_image_free(logo);

    instance = this;

    std::string title = formatString("Kelmorvane $+", Version::ofThisBuild);
    if (envVars.devMode) title += " [DEV MODE]";
    m_window = sdl::createVulkanWindow(title, m_windowWidth, m_windowHeight, true);
    if (!m_window) crash(formatString("Failed to create window: $+", sdl::getError()));

    m_instance = std::make_shared<Vk::Instance>(m_window);
    m_surface = std::make_shared<Vk::Surface>(m_window, m_instance);
    m_device = std::make_shared<Vk::Device>(m_instance, m_surface);
    // The window system's present on a software driver waits for the queue to drain.
    m_presentWaitsForQueue = m_device->getProperties().deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;

    Vk::ShaderModule::createAll(m_device);

    const VkShaderStageFlags fragment = VK_SHADER_STAGE_FRAGMENT_BIT;
    Vk::DescriptorSetLayout::Builder material;
    for (uint32_t binding = 0; binding < 5; ++binding)
        material.addBinding(binding, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, fragment);
    material.addBinding(5, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, fragment);
    materialLayout = material.build(m_device);
    voxelPaletteDescriptorSetLayout =
        Vk::DescriptorSetLayout::Builder()
            .addBinding(0, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, 1, fragment | VK_SHADER_STAGE_COMPUTE_BIT)
            .addBinding(1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, fragment | VK_SHADER_STAGE_COMPUTE_BIT)
            .addBinding(2, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, 1, fragment | VK_SHADER_STAGE_COMPUTE_BIT)
            .build(m_device);
    arrayDescriptorSetLayout =
        Vk::DescriptorSetLayout::Builder()
            .addBinding(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1,
                        VK_SHADER_STAGE_VERTEX_BIT | fragment | VK_SHADER_STAGE_COMPUTE_BIT)
            .build(m_device);
    texelDescriptorSetLayout =
        Vk::DescriptorSetLayout::Builder()
            .addBinding(0, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, 1, fragment | VK_SHADER_STAGE_COMPUTE_BIT)
            .build(m_device);
    svoUpdatePipeline = Vk::Pipeline::ComputeBuilder()
                            .addDescriptorSetLayout(arrayDescriptorSetLayout)
                            .addDescriptorSetLayout(arrayDescriptorSetLayout)
                            .addPushConstantRange(0, 12, VK_SHADER_STAGE_COMPUTE_BIT)
                            .build(m_device, *Vk::ShaderModule::comp_svoUpdate);

    recreateSwapchain();

    uint32_t graphicsFamily = *m_device->getQueueFamilies().graphicsFamily;
    m_commandPool =
        std::make_shared<Vk::CommandPool>(m_device, VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT, graphicsFamily);
    for (FrameInFlight& frame : m_frames) {
        frame.precmdbuf = std::make_shared<Vk::CommandBuffer>(m_device, m_commandPool);
        frame.cmdbuf = std::make_shared<Vk::CommandBuffer>(m_device, m_commandPool);
        frame.imageAvailable = std::make_shared<Vk::Semaphore>(m_device);
        frame.renderFinished = std::make_shared<Vk::Semaphore>(m_device);
        frame.fence = std::make_shared<Vk::Fence>(m_device, VK_FENCE_CREATE_SIGNALED_BIT);
        if (m_device->areTimerQueriesEnabled()) frame.queryPool = std::make_unique<Vk::QueryPool>(m_device, 2);
    }

    Vk::Sampler::createAll(m_device);

    // The two built-in materials: their pixels as their one image, so that the
    // loading screen can draw before any material is loaded.
    Material::internalGameIcon.setPixels(64, 64, std::move(icon));
    Material::white.setPixels(1, 1, {255, 255, 255, 255});

    Vk::CommandBuffer setup(m_device, m_commandPool);
    setup.reset();
    setup.begin(VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT);
    for (Material* builtIn : {&Material::internalGameIcon, &Material::white}) {
        builtIn->releaseGpuObjects(); // left by an earlier context of this process
        builtIn->addComponent(m_device, setup, builtIn->getPixels().data());
        builtIn->buildMetadata(m_device, setup);
        builtIn->buildDescriptorSet(m_device);
    }
    IndexedUnitCube::init(m_device, setup);
    setup.end();
    setup.submit();
    m_device->waitIdle();
    Material::internalGameIcon.finalize();
    Material::white.finalize();
    IndexedUnitCube::finalize();
}

GraphicsContext::~GraphicsContext() {
    m_device->waitIdle();
    // A screenshot taken in the last frames is still written.
    for (FrameInFlight& frame : m_frames) {
        if (frame.screenshotBuffer) writeScreenshot(frame);
    }
    // Everything made for the window goes before the window; the device, the
    // surface and the instance stay with the process-wide objects that hold them.
    m_framebuffer.reset();
    m_cmdbuf.reset();
    m_precmdbuf.reset();
    for (FrameInFlight& frame : m_frames) frame = FrameInFlight{};
    m_commandPool.reset();
    m_framebuffers.clear();
    m_guiPipeline.reset();
    m_clearRenderPass.reset();
    m_guiRenderPass.reset();
    m_swapchain.reset();
    m_device.reset();
    m_surface.reset();
    m_instance.reset();
    sdl::destroyWindow(m_window);
    if (instance == this) instance = nullptr;
}

void GraphicsContext::releaseStatics() {
    // Uploads still queued (loading cut short) hold GPU objects; they go unrun.
    m_numPendingSubmissions -= static_cast<int>(m_asyncCommandQueue.discardAll());
    Material::releaseAllGpuObjects();
    BlockLoadingTasks::releaseGpuObjects();
    Model::releaseAll();
    Cubemap::releaseAll();
    WorldDisplay::releaseStaticObjects();
    IndexedUnitCube::destroy();
    Vk::Sampler::destroyAll();
    svoUpdatePipeline.reset();
    arrayDescriptorSetLayout.reset();
    texelDescriptorSetLayout.reset();
    voxelPaletteDescriptorSetLayout.reset();
    materialLayout.reset();
    Vk::ShaderModule::destroyAll();
}

void GraphicsContext::recreateSwapchain() {
    m_device->waitIdle();
    presentFinishedFrames(); // the old swapchain's drawn images are shown before it goes
    int width = 0, height = 0;
    sdl::getWindowSizeInPixels(m_window, &width, &height);
    if (width <= 0 || height <= 0) {
        // Minimised: everything stays until the window has a size again.
        m_needsSwapchainRecreation = true;
        return;
    }
    m_framebuffers.clear();
    m_swapchain.reset(); // the old swapchain goes before the new one is made
    m_guiRenderPass.reset();
    m_guiPipeline.reset();

    m_swapchain = std::make_shared<Vk::Swapchain>(m_device, m_surface, static_cast<uint32_t>(width),
                                                  static_cast<uint32_t>(height));
    m_windowNeedsFrame = true;
    VkFormat format = m_swapchain->getImageFormat();
    m_guiRenderPass = Vk::RenderPass::Builder()
                          .addColorAttachment(format, VK_ATTACHMENT_LOAD_OP_LOAD, VK_ATTACHMENT_STORE_OP_STORE,
                                              VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                              VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL)
                          .build(m_device);
    m_clearRenderPass = Vk::RenderPass::Builder()
                            .addColorAttachment(format, VK_ATTACHMENT_LOAD_OP_CLEAR, VK_ATTACHMENT_STORE_OP_STORE,
                                                VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL)
                            .build(m_device);
    m_guiPipeline = Vk::Pipeline::GraphicsBuilder()
                        .addShaderStage(VK_SHADER_STAGE_VERTEX_BIT, *Vk::ShaderModule::vert_gui)
                        .addShaderStage(VK_SHADER_STAGE_FRAGMENT_BIT, *Vk::ShaderModule::frag_gui)
                        .addDynamicState(VK_DYNAMIC_STATE_VIEWPORT)
                        .addDynamicState(VK_DYNAMIC_STATE_SCISSOR)
                        .addPushConstantRange(0, sizeof(GuiPushConstants), VK_SHADER_STAGE_VERTEX_BIT)
                        .addDescriptorSetLayout(materialLayout)
                        .addAlphaBlendedAttachment()
                        .build(m_device, m_guiRenderPass);
    // The framebuffers take the swapchain's extent: the surface may report a
    // size other than the window's while a resize is under way.
    VkExtent2D extent = m_swapchain->getExtent();
    for (VkImage image : m_swapchain->getImages()) {
        auto view = std::make_shared<Vk::ImageView>(m_device, image, format);
        m_framebuffers.push_back(std::make_shared<Vk::Framebuffer>(
            m_device, m_guiRenderPass, std::vector<std::shared_ptr<Vk::ImageView>>{view}, extent.width,
            extent.height));
    }
}

GraphicsContext::FrameInFlight& GraphicsContext::nextFrameSlot() {
    // Where a present waits for all work submitted before it, the last frame is shown before
    // the next one is submitted: presented behind a later frame it would wait for that one.
    FrameInFlight& last = m_frames[(m_currentFrame + 1) % 2];
    return m_presentWaitsForQueue && last.presentImage ? last : m_frames[m_currentFrame];
}

bool GraphicsContext::awaitFrameSlot(uint64_t nanos) { return nextFrameSlot().fence->wait(nanos); }

bool GraphicsContext::drawFrame() {
    if (m_needsSwapchainRecreation) {
        m_needsSwapchainRecreation = false;
        recreateSwapchain();
        if (m_needsSwapchainRecreation) return false;
    }
    auto start = std::chrono::steady_clock::now();

    // More callbacks per frame as the backlog grows; each may wait for the GPU.
    int pending = m_numPendingSubmissions.load();
    int budget = pending <= 20 ? 1 : pending <= 100 ? 2 : pending <= 200 ? 4 : 8;
    for (int i = 0; i < budget; ++i) {
        if (!m_asyncCommandQueue.processNextCommand(*this)) break;
        --m_numPendingSubmissions;
    }

    presentFinishedFrames();
    m_thisFrameIndex = m_currentFrame;
    FrameInFlight& frame = m_frames[m_thisFrameIndex];
    // Never wait for the GPU: a slot still in flight skips this pass.
    auto stillDrawing = [](const FrameInFlight& inFlight) {
        if (inFlight.fence->wait(0)) return false;
        // Signed: a clock set back behind the submission (tests freeze it) is no freeze.
        if (static_cast<int32_t>(static_cast<uint32_t>(sdl::getTicks()) - inFlight.submitTicks) > 10000)
            crash("GPU freeze detected: A single frame has been rendering for more than 10s!");
        return true;
    };
    // The last frame first where a present waits for the queue (one that finished after the
    // presents above is shown in the next pass).
    const FrameInFlight& next = nextFrameSlot();
    if (&next != &frame) {
        stillDrawing(next);
        return false;
    }
    if (stillDrawing(frame)) return false;
    if (frame.timestampsWritten) {
        if (std::optional<double> ms = frame.queryPool->getDeltaTimeMS(0, 1)) m_gpuFrameTime.submitSample(*ms);
        frame.timestampsWritten = false; // one sample per drawn frame
    }
    if (frame.screenshotBuffer) writeScreenshot(frame);
    frame.heldResources.clear();

    VkResult acquired = VK_SUCCESS;
    // A screen with nothing new to show is not drawn again, unless the window needs a first frame or a
    // screenshot is still to be taken or read back (which happens when its slot comes round again).
    bool screenshotDue = m_screenshotRequested;
    for (const FrameInFlight& inFlight : m_frames) screenshotDue = screenshotDue || inFlight.screenshotBuffer;
    if (!m_windowNeedsFrame && !screenshotDue && !Display::navStack.empty() && !Display::getCurrent()->needsFrame())
        return false;

    std::optional<uint32_t> image = m_swapchain->acquireNextImage(0, frame.imageAvailable.get(), nullptr, &acquired);
    if (!image) {
        // No image free while a drawn frame still waits to be shown: it frees one once presented.
        bool presentPending = false;
        for (const FrameInFlight& inFlight : m_frames) presentPending = presentPending || inFlight.presentImage;
        if (presentPending && (acquired == VK_NOT_READY || acquired == VK_TIMEOUT)) return false;
        // Out of date, surface lost or no image free: a new swapchain, and this pass is skipped.
        recreateSwapchain();
        return false;
    }
    m_imageIndex = *image;
    if (acquired == VK_SUBOPTIMAL_KHR) {
        // The window changed size without a resize being reported (some
        // drivers, lavapipe on X among them, never report out of date): this
        // frame is drawn, the next one gets a swapchain of the window's size.
        int width = 0, height = 0;
        sdl::getWindowSizeInPixels(m_window, &width, &height);
        VkExtent2D extent = m_swapchain->getExtent();
        if (static_cast<uint32_t>(width) != extent.width || static_cast<uint32_t>(height) != extent.height)
            m_needsSwapchainRecreation = true;
    }

    PerfHistory::frame.beginTimeline();
    m_currentFrame = (m_currentFrame + 1) % 2;
    ++m_frameCounter;
    frame.fence->reset();

    m_precmdbuf = frame.precmdbuf;
    m_precmdbuf->reset();
    m_precmdbuf->begin();
    m_cmdbuf = frame.cmdbuf;
    m_framebuffer = m_framebuffers[m_imageIndex];
    m_cmdbuf->reset();
    m_cmdbuf->waitFor(*frame.imageAvailable, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    m_cmdbuf->signal(*frame.renderFinished);
    m_cmdbuf->begin();
    if (frame.queryPool) {
        m_cmdbuf->resetQueryPool(*frame.queryPool, 0, 2);
        m_cmdbuf->writeTimestamp(*frame.queryPool, 0);
    }

    m_guiPassRecorded = false;
    if (!Display::navStack.empty()) Display::getCurrent()->draw(*this);
    if (!m_guiPassRecorded) {
        // A screen that drew nothing still leaves a presentable image.
        clearGui(0.0f, 0.0f, 0.0f, 1.0f);
        beginGui();
        endGui();
    }

    VkImage swapchainImage = m_swapchain->getImages()[m_imageIndex];
    if (m_screenshotRequested) {
        m_screenshotRequested = false;
        VkExtent2D extent = m_swapchain->getExtent();
        frame.screenshotExtent[0] = extent.width;
        frame.screenshotExtent[1] = extent.height;
        frame.screenshotBuffer = std::make_shared<Vk::Buffer>(
            m_device, VkDeviceSize{extent.width} * extent.height * 4,
            VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        m_cmdbuf->copyImageToBuffer(swapchainImage, *frame.screenshotBuffer, extent.width, extent.height, 0);
        // The copy is read on the host once the slot's fence has signalled.
        m_cmdbuf->barrier(*frame.screenshotBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                          VK_PIPELINE_STAGE_HOST_BIT, VK_ACCESS_HOST_READ_BIT);
    }
    m_cmdbuf->transitionImageLayout(swapchainImage, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                                    VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    if (frame.queryPool) {
        m_cmdbuf->writeTimestamp(*frame.queryPool, 1);
        frame.queryPool->recordReadback(*m_cmdbuf);
        frame.timestampsWritten = true;
    }

    m_precmdbuf->end();
    m_precmdbuf->submit();
    m_cmdbuf->end();
    m_cmdbuf->submit(frame.fence.get());
    frame.submitTicks = static_cast<uint32_t>(sdl::getTicks());

    // Presented once the GPU has finished it: on the software driver a present
    // waits until the frame is drawn, which would hold up the world's updates.
    frame.presentImage = m_imageIndex;
    m_windowNeedsFrame = false;

    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    KelmorvaneClient::notifyFrameTime(took.count());
    return true;
}

void GraphicsContext::presentFinishedFrames() {
    // m_currentFrame is the slot submitted first.
    for (int k = 0; k < 2; ++k) {
        FrameInFlight& frame = m_frames[(m_currentFrame + k) % 2];
        if (!frame.presentImage) continue;
        if (!frame.fence->wait(0)) return; // a later frame waits for this one
        VkSemaphore renderFinished = frame.renderFinished->inner();
        VkSwapchainKHR swapchain = m_swapchain->inner();
        const uint32_t image = *frame.presentImage;
        frame.presentImage.reset();
        VkPresentInfoKHR present{};
        present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
        present.waitSemaphoreCount = 1;
        present.pWaitSemaphores = &renderFinished;
        present.swapchainCount = 1;
        present.pSwapchains = &swapchain;
        present.pImageIndices = &image;
        // An out-of-date swapchain shows at the next acquire or resize.
        vkQueuePresentKHR(m_device->getPresentQueue().inner(), &present);
    }
}

void GraphicsContext::onNextFrame(std::function<void(GraphicsContext&)> function) {
    if (!function) crash("Sanity check failed: empty function posted to the next frame");
    // Counted first, so the count is never below the queue's length.
    ++m_numPendingSubmissions;
    m_asyncCommandQueue.add(std::move(function));
}

int GraphicsContext::getPendingSubmissions() { return m_numPendingSubmissions.load(); }

uint64_t GraphicsContext::getFrameCounter() { return m_frameCounter.load(); }

void GraphicsContext::holdResource(std::shared_ptr<void> resource) {
    if (resource) m_frames[m_thisFrameIndex].heldResources.push_back(std::move(resource));
}

std::shared_ptr<Vk::CommandBuffer> GraphicsContext::createAsyncCommandBuffer() {
    auto pool = std::make_shared<Vk::CommandPool>(
        m_device, VK_COMMAND_POOL_CREATE_TRANSIENT_BIT | VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT,
        *m_device->getQueueFamilies().graphicsFamily);
    return std::make_shared<Vk::CommandBuffer>(m_device, std::move(pool));
}

GraphicsContext::MaterialImage GraphicsContext::uploadMaterialImage(const uint8_t* rgba, size_t size, uint32_t width,
                                                                    uint32_t height, uint32_t flags) {
    const VkMemoryPropertyFlags host = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    MaterialImage material;
    material.image = std::make_shared<Vk::Image>(m_device, VK_IMAGE_TYPE_2D, width, height, VK_FORMAT_R8G8B8A8_SRGB,
                                                 VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                                 VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    material.view = std::make_shared<Vk::ImageView>(m_device, material.image, VK_IMAGE_VIEW_TYPE_2D,
                                                    VK_IMAGE_ASPECT_COLOR_BIT);
    material.metadata = std::make_shared<Vk::Buffer>(m_device, 12, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, host);
    const int32_t record[3] = {static_cast<int32_t>(width), static_cast<int32_t>(height), static_cast<int32_t>(flags)};
    std::memcpy(material.metadata->hostdata(), record, sizeof record);

    const size_t bytes = static_cast<size_t>(width) * height * 4;
    Vk::Buffer staging(m_device, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, host);
    std::memcpy(staging.hostdata(), rgba, std::min(bytes, size));
    std::shared_ptr<Vk::CommandBuffer> commands = createAsyncCommandBuffer();
    commands->begin(VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT);
    commands->transitionImageLayout(*material.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    commands->copyBufferToImage(staging, *material.image, width, height, 0);
    commands->transitionImageLayout(*material.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    commands->end();
    Vk::Fence done(m_device);
    commands->submit(&done);
    done.wait();

    auto pool = Vk::DescriptorPool::Builder()
                    .addDescriptorType(VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 5)
                    .addDescriptorType(VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1)
                    .build(m_device, 1);
    material.set = std::make_shared<Vk::DescriptorSet>(m_device, pool, materialLayout);
    // Every binding of the layout is written: lavapipe reads them all.
    for (uint32_t binding = 0; binding < 5; ++binding)
        material.set->setImageSampler(binding, *material.view, Vk::Sampler::pixelated());
    material.set->setUniformBuffer(5, *material.metadata, 0, 12);
    return material;
}

std::shared_ptr<Material> GraphicsContext::createMaterialFromPixels(int width, int height, const uint8_t* rgba) {
    auto material = std::make_shared<Material>(nullptr);
    material->setPixels(width, height,
                        std::vector<uint8_t>(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4));
    material->addComponent(m_device, *m_precmdbuf, rgba);
    material->buildMetadata(m_device, *m_precmdbuf);
    material->buildDescriptorSet(m_device);
    // The staging buffers are read when the frame is submitted; they stay
    // until the frame is done. The upload is submitted before the frame's
    // drawing, so the material can be drawn at once.
    for (size_t i = 0; i < material->getComponentCount(); ++i) holdResource(material->getComponent(i).staging);
    holdResource(material->getMetadataStaging());
    material->finalize();
    return material;
}

uint64_t GraphicsContext::getTotalVramUsage() const {
    uint64_t total = 0;
    for (uint32_t heap = 0; heap < m_device->getNumMemoryHeaps(); ++heap)
        total += m_device->getAllocator().getHeapUsage(heap).blockBytes;
    return total;
}

void GraphicsContext::beginPass(Vk::RenderPass& pass, const VkClearValue& clear) {
    m_cmdbuf->beginRenderPass(pass, *m_framebuffer, m_swapchain->getExtent(), {clear});
}

void GraphicsContext::clearGui(float red, float green, float blue, float alpha) {
    VkClearValue clear{};
    clear.color = {{red, green, blue, alpha}};
    beginPass(*m_clearRenderPass, clear);
    m_cmdbuf->endRenderPass();
}

void GraphicsContext::beginGui() {
    beginPass(*m_guiRenderPass, VkClearValue{});
    m_cmdbuf->bindPipeline(VK_PIPELINE_BIND_POINT_GRAPHICS, *m_guiPipeline);
    // The whole GUI, in whole GUI pixels at the window's scale; a window
    // smaller than one GUI pixel draws nothing.
    const glm::ivec2 covered = getGuiSize() * getGuiScale();
    uint32_t width = static_cast<uint32_t>(covered.x);
    uint32_t height = static_cast<uint32_t>(covered.y);
    if (width > 0 && height > 0) {
        m_cmdbuf->setViewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f);
        m_cmdbuf->setScissor({{0, 0}, {width, height}});
    } else {
        m_cmdbuf->setViewport(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f);
        m_cmdbuf->setScissor({{3, 3}, {1, 1}});
    }
    m_guiPassRecorded = true;
}

void GraphicsContext::endGui() { m_cmdbuf->endRenderPass(); }

int GraphicsContext::getGuiScale() const { return GuiScale::forWindow({m_windowWidth, m_windowHeight}); }

glm::ivec2 GraphicsContext::getGuiSize() const {
    return GuiScale::guiSize({m_windowWidth, m_windowHeight}, getGuiScale());
}

GraphicsContext::GuiPushConstants GraphicsContext::packGuiRect(const GuiRectInfo& info) {
    auto put = [](float* out, const float* in, int count) { std::memcpy(out, in, sizeof(float) * count); };
    GuiPushConstants packed{};
    put(packed.rectX, &info.rectMatrix[0][0], 4);
    put(packed.rectY, &info.rectMatrix[1][0], 4);
    put(packed.rectOrigin, &info.rectMatrix[3][0], 4);
    put(packed.textureXY, &info.texMatrix[0][0], 2);
    put(packed.textureXY + 2, &info.texMatrix[1][0], 2);
    put(packed.textureOrigin, &info.texMatrix[3][0], 2);
    put(packed.color, &info.color[0], 4);
    return packed;
}

void GraphicsContext::drawGuiRect(const GuiRectInfo& info) {
    GuiPushConstants packed = packGuiRect(info);
    m_cmdbuf->pushConstants(*m_guiPipeline, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof packed, &packed);
    m_cmdbuf->draw(6, 1, 0, 0);
}

void GraphicsContext::writeScreenshot(FrameInFlight& frame) {
    std::shared_ptr<Vk::Buffer> buffer = std::move(frame.screenshotBuffer);
    uint32_t width = frame.screenshotExtent[0], height = frame.screenshotExtent[1];
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    std::memcpy(pixels.data(), buffer->hostdata(), pixels.size());
    saveScreenshot(std::move(pixels), width, height);
}

bool GraphicsContext::saveScreenshot(std::vector<uint8_t> pixels, uint32_t width, uint32_t height) {
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        std::swap(pixels[i], pixels[i + 2]);
        pixels[i + 3] = 255;
    }
    std::error_code error;
    std::filesystem::create_directories("screenshots", error);
    if (error) {
        Log::error(formatString("Could not save the screenshot: the folder 'screenshots' could not be made ($+).",
                                error.message()));
        return false;
    }
    std::string path = formatString("screenshots/screenshot-$+.png", UniqueID::generate());
    if (!stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 4, pixels.data(),
                        static_cast<int>(width) * 4)) {
        Log::error(formatString("Could not save the screenshot to '$+'.", path));
        return false;
    }
    Log::info(formatString("Screenshot saved to '$+'.", path));
    return true;
}

void GraphicsContext::requestScreenshot() { m_screenshotRequested = true; }

void GraphicsContext::maximizeWindow() {
    sdl::maximizeWindow(m_window);
    sdl::getWindowSize(m_window, &m_windowWidth, &m_windowHeight);
}

void GraphicsContext::onResized() {
    sdl::getWindowSize(m_window, &m_windowWidth, &m_windowHeight);
    m_needsSwapchainRecreation = true;
}

void GraphicsContext::toggleFullscreen() {
    m_fullscreen = !m_fullscreen;
    sdl::setWindowFullscreen(m_window, m_fullscreen);
    sdl::getWindowSizeInPixels(m_window, &m_windowWidth, &m_windowHeight);
    m_needsSwapchainRecreation = true;
}

void GraphicsContext::centerMouse() {
    int width = 0, height = 0;
    sdl::getWindowSize(m_window, &width, &height);
    sdl::warpMouseInWindow(m_window, static_cast<int>(width * 0.5), static_cast<int>(height * 0.5));
}

void GraphicsContext::setRelativeMouseMode(bool enabled) { sdl::setRelativeMouseMode(enabled); }
