#pragma once
// The client's window and its Vulkan presentation: instance, device,
// swapchain, two frames in flight and the frame's one GUI pass.
#include <memory>

struct SDL_Window;

class GraphicsContext {
public:
    // Creates the window and the device; a failure ends the process.
    GraphicsContext();
    // Waits for the device, frees every Vulkan object and closes the window.
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // Renders and presents one frame, drawn by the current screen; false when
    // the frame was skipped (window without size, GPU still busy with the slot).
    bool drawFrame();
    // The next presented frame is written to "screenshots/".
    void requestScreenshot();
    void maximizeWindow();
    void onResized();
    void toggleFullscreen();

    // The frame's drawing, for the current screen: an optional clear, then
    // exactly one GUI pass.
    void clearGui(float red, float green, float blue, float alpha);
    void beginGui();
    void endGui();

    int getWindowWidth() const { return m_windowWidth; }
    int getWindowHeight() const { return m_windowHeight; }
    SDL_Window* getWindow() const { return m_window; }

    // The one context, set while it is being constructed.
    static GraphicsContext* instance;

private:
    struct Vulkan;

    void recreateSwapchain();
    void destroySwapchain();
    void writeScreenshot(int slot);

    SDL_Window* m_window = nullptr;
    std::unique_ptr<Vulkan> vk;
    int m_windowWidth = 1600;
    int m_windowHeight = 800;
    bool m_fullscreen = false;
    bool m_needsSwapchainRecreation = false;
    bool m_screenshotRequested = false;
};
