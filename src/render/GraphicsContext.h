#pragma once
// The client's window and its Vulkan presentation context: instance, device,
// swapchain, the GUI render passes and pipeline, two frames in flight,
// screenshots and the functions other threads post for the render thread.
// Everything runs on the render thread (the client's main thread) except
// onNextFrame, which any thread may call.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "core/AverageTimeTracker.h"
#include "core/CommandQueue.h"
#include "render/GuiBackend.h"

union VkClearValue;

class Material;

struct SDL_Window;

namespace Vk {
class Buffer;
class CommandBuffer;
class CommandPool;
class DescriptorSet;
class DescriptorSetLayout;
class Device;
class Fence;
class Framebuffer;
class Image;
class ImageView;
class Instance;
class Pipeline;
class QueryPool;
class RenderPass;
class Semaphore;
class Surface;
class Swapchain;
} // namespace Vk

class GraphicsContext {
public:
    // One of the two frame slots; a slot is reused once its fence has signalled.
    struct FrameInFlight {
        std::shared_ptr<Vk::CommandBuffer> precmdbuf; // uploads, submitted just before cmdbuf
        std::shared_ptr<Vk::CommandBuffer> cmdbuf;    // the frame's drawing
        std::shared_ptr<Vk::Semaphore> imageAvailable;
        std::shared_ptr<Vk::Semaphore> renderFinished;
        std::shared_ptr<Vk::Fence> fence; // created signalled
        std::shared_ptr<Vk::Buffer> screenshotBuffer;
        uint32_t screenshotExtent[2] = {0, 0};
        std::unique_ptr<Vk::QueryPool> queryPool; // only when the device has timestamps
        bool timestampsWritten = false;
        uint32_t submitTicks = 0;
        std::vector<std::shared_ptr<void>> heldResources;
        // The swapchain image the slot drew into, until it is presented.
        std::optional<uint32_t> presentImage;
    };

    // Creates the window and the whole context; a failure ends the process.
    GraphicsContext();
    // Waits for the device, then releases everything it owns and closes the window.
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // Runs the posted functions due, then renders and presents one frame drawn
    // by the current screen; false when the frame was skipped (window without
    // size, the slot still busy on the GPU, on a software driver the last frame
    // still drawn, no swapchain image, a screen that needs no frame while the
    // window holds one and no screenshot is due).
    bool drawFrame();
    // Waits at most the given nanoseconds until the GPU has finished with the
    // frame slot the next drawFrame needs; true when it has.
    bool awaitFrameSlot(uint64_t nanos);
    // The next drawn frame is written to "screenshots/" once the GPU is done with it.
    void requestScreenshot();
    // Writes a picture of width x height B, G, R, A pixels (the swapchain's
    // order; written opaque) to a new PNG file under "screenshots/", made
    // when missing. Logs where it went, or at error level why it could not be
    // written; false then.
    static bool saveScreenshot(std::vector<uint8_t> pixels, uint32_t width, uint32_t height);

    // Any thread: the function runs on the render thread at the start of a
    // later frame, in posting order (1, 2, 4 or 8 per frame by backlog).
    static void onNextFrame(std::function<void(GraphicsContext&)> function);
    static int getPendingSubmissions();
    // Frames started since the process began.
    static uint64_t getFrameCounter();

    // Keeps the object until the GPU has finished the frame being recorded; an empty pointer is ignored.
    void holdResource(std::shared_ptr<void> resource);
    // A primary command buffer with a pool of its own, for recording on another thread.
    std::shared_ptr<Vk::CommandBuffer> createAsyncCommandBuffer();

    // An sRGB image of RGBA pixels on the GPU with the descriptor set the GUI
    // pipeline samples: the image in every sampler binding and the metadata
    // record (width, height, flags). Uploads and waits for the upload.
    struct MaterialImage {
        std::shared_ptr<Vk::Image> image;
        std::shared_ptr<Vk::ImageView> view;
        std::shared_ptr<Vk::Buffer> metadata;
        std::shared_ptr<Vk::DescriptorSet> set;
    };
    MaterialImage uploadMaterialImage(const uint8_t* rgba, size_t size, uint32_t width, uint32_t height,
                                      uint32_t flags);

    // An unnamed material of those pixels (width × height RGBA) with its
    // image and metadata, uploaded with the frame being recorded and ready
    // to draw in it. Only while a frame is recorded.
    std::shared_ptr<Material> createMaterialFromPixels(int width, int height, const uint8_t* rgba);

    const std::shared_ptr<Vk::Device>& getDevice() const { return m_device; }
    Vk::Swapchain& swapchain() { return *m_swapchain; }
    // The frame being recorded: valid from the start of the screen's draw to the submission.
    Vk::CommandBuffer& cmdbuf() { return *m_cmdbuf; }
    Vk::CommandBuffer& precmdbuf() { return *m_precmdbuf; }
    Vk::Framebuffer& framebuffer() { return *m_framebuffer; }
    // The GUI pipeline of the current swapchain.
    const Vk::Pipeline& guiPipeline() const { return *m_guiPipeline; }
    int getThisFrameIndex() const { return m_thisFrameIndex; }
    // Frame slot 0 or 1.
    FrameInFlight& getFrameInFlight(int slot) { return m_frames[slot]; }
    int getWindowWidth() const { return m_windowWidth; }
    int getWindowHeight() const { return m_windowHeight; }
    // Window pixels per GUI pixel for the window's size now, and the GUI's size at it.
    int getGuiScale() const;
    glm::ivec2 getGuiSize() const;
    SDL_Window* getWindow() const { return m_window; }
    // GPU time of the last frames, in milliseconds.
    const AverageTimeTracker& getGpuFrameTime() const { return m_gpuFrameTime; }
    // Bytes taken from the device over all memory heaps.
    uint64_t getTotalVramUsage() const;

    void onResized();
    void toggleFullscreen();
    void maximizeWindow();
    void centerMouse();
    void setRelativeMouseMode(bool enabled);

    // The frame's drawing, for the current screen: an optional clear, then
    // exactly one GUI pass, which leaves the image ready for presenting.
    void clearGui(float red, float green, float blue, float alpha);
    void beginGui();
    void endGui();

    // Draws one GUI rectangle with the GUI pipeline and the descriptor set the caller has bound.
    void drawGuiRect(const GuiRectInfo& info);
    // What the GUI pipeline's shaders get of a GuiRectInfo: the matrix columns
    // that act on a corner (x, y, 0, 1), in 96 bytes.
    struct GuiPushConstants {
        float rectX[4], rectY[4], rectOrigin[4];
        float textureXY[4], textureOrigin[4];
        float color[4];
    };
    static GuiPushConstants packGuiRect(const GuiRectInfo& info);

    // The one context, set while it is being constructed.
    static GraphicsContext* instance;
    static std::atomic<int> m_numPendingSubmissions;
    static std::atomic<uint64_t> m_frameCounter;
    static CommandQueue<GraphicsContext> m_asyncCommandQueue;
    // Process-wide objects shared with the renderer; each holds the device.
    static std::shared_ptr<Vk::DescriptorSetLayout> materialLayout;
    static std::shared_ptr<Vk::DescriptorSetLayout> voxelPaletteDescriptorSetLayout;
    static std::shared_ptr<Vk::DescriptorSetLayout> arrayDescriptorSetLayout;
    // One uniform texel buffer at binding 0, for fragment and compute programs.
    static std::shared_ptr<Vk::DescriptorSetLayout> texelDescriptorSetLayout;
    static std::shared_ptr<Vk::Pipeline> svoUpdatePipeline;
    // Releases the process-wide objects (layouts, pipelines, samplers, shader
    // modules, the unit cube) after the context, while the window system is
    // still up; the device goes with the last of them.
    static void releaseStatics();

private:
    void recreateSwapchain();
    // Presents, oldest first, the drawn frames whose slot the GPU has finished.
    void presentFinishedFrames();
    void writeScreenshot(FrameInFlight& frame);
    // The slot the next drawFrame waits for.
    FrameInFlight& nextFrameSlot();
    void beginPass(Vk::RenderPass& pass, const VkClearValue& clear);

    SDL_Window* m_window = nullptr;
    std::shared_ptr<Vk::Instance> m_instance;
    std::shared_ptr<Vk::Surface> m_surface;
    std::shared_ptr<Vk::Device> m_device;
    std::shared_ptr<Vk::Swapchain> m_swapchain;
    std::shared_ptr<Vk::RenderPass> m_guiRenderPass;
    std::shared_ptr<Vk::RenderPass> m_clearRenderPass;
    std::shared_ptr<Vk::Pipeline> m_guiPipeline;
    std::vector<std::shared_ptr<Vk::Framebuffer>> m_framebuffers;
    std::shared_ptr<Vk::CommandPool> m_commandPool;
    FrameInFlight m_frames[2];
    std::shared_ptr<Vk::CommandBuffer> m_precmdbuf;
    std::shared_ptr<Vk::CommandBuffer> m_cmdbuf;
    std::shared_ptr<Vk::Framebuffer> m_framebuffer;
    uint32_t m_imageIndex = 0;
    int m_currentFrame = 0;
    int m_thisFrameIndex = 0;
    int m_windowWidth = 1600;
    int m_windowHeight = 800;
    bool m_fullscreen = false;
    bool m_needsSwapchainRecreation = false;
    bool m_screenshotRequested = false;
    // No frame drawn yet into the swapchain's window since it was made.
    bool m_windowNeedsFrame = true;
    bool m_guiPassRecorded = false;
    // Presenting waits for every submission before it (software drivers): one frame in flight.
    bool m_presentWaitsForQueue = false;
    AverageTimeTracker m_gpuFrameTime;
};
