/*
 * Prepares the window system, log and assets for each graphics test, adds a bare Vulkan device for
 * tests that want one, and decodes PNG files to RGBA. The base class sends the log to a file in
 * the test's directory and, in TearDown, reads it back to fail the test on warnings or errors.
 * DeviceTest creates window, instance, surface, device and pool in order of dependence and drops
 * them in reverse before calling the base, so messages logged during destruction are checked too.
 */
#include "support/client/GraphicsFixture.h"

// A private copy of the PNG decoder: the engine may carry its own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <sstream>

#include "core/AssetManager.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "platform/Sdl.h"
#include "render/GraphicsContext.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/CommandPool.h"
#include "render/vk/Device.h"
#include "render/vk/Instance.h"
#include "render/vk/Surface.h"
#include "support/client/WindowSystem.h"

namespace testutil {

void GraphicsTest::SetUp() {
    ASSERT_TRUE(startWindowSystem()) << "no Xvfb display, no lavapipe or no SDL video";
    settings.validationLayers = true;
    Log::init(dir.file("test.log"));
    assets.init(); // the generated tree, from the environment
}

void GraphicsTest::TearDown() {
    // Comes before the log is read, so that whatever the release logs is checked as well.
    GraphicsContext::releaseStatics();
    std::istringstream lines(log());
    std::string line;
    while (std::getline(lines, line)) {
        // Matches the level tag with its brackets, so a message that merely contains the word WARN
        // passes.
        EXPECT_EQ(line.find("] [WARN] "), std::string::npos) << line;
        EXPECT_EQ(line.find("] [ERROR] "), std::string::npos) << line;
    }
    Log::init("");
}

std::string GraphicsTest::log() const {
    // Lines still buffered in the logger would otherwise be absent from the file.
    Log::flush();
    return readFile(dir.file("test.log"));
}

void DeviceTest::SetUp() {
    GraphicsTest::SetUp();
    if (HasFatalFailure()) return;
    window = sdl::createVulkanWindow("Kelmorvane test", 64, 64, false);
    ASSERT_NE(window, nullptr) << sdl::getError();
    instance = std::make_shared<Vk::Instance>(window);
    surface = std::make_shared<Vk::Surface>(window, instance);
    device = std::make_shared<Vk::Device>(instance, surface);
    pool = std::make_shared<Vk::CommandPool>(device, VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT,
                                             *device->getQueueFamilies().graphicsFamily);
}

void DeviceTest::TearDown() {
    // Any of these members may be null if an assertion ended SetUp early.
    if (device) device->waitIdle();
    GraphicsContext::releaseStatics();
    pool.reset();
    device.reset();
    surface.reset();
    instance.reset();
    if (window) sdl::destroyWindow(window);
    GraphicsTest::TearDown();
}

void DeviceTest::run(const std::function<void(Vk::CommandBuffer&)>& record) {
    Vk::CommandBuffer commands(device, pool);
    commands.begin(VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT);
    record(commands);
    commands.end();
    commands.submit();
    // The command buffer is a local, so the GPU must be done with it before this returns.
    device->waitIdle();
}

Pixels readPng(const std::string& path) {
    Pixels pixels;
    int width = 0, height = 0, channels = 0;
    // The final 4 makes the decoder deliver RGBA whatever the file stores, so the buffer size
    // below uses 4 and not channels.
    unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!data) return pixels;
    pixels.width = static_cast<uint32_t>(width);
    pixels.height = static_cast<uint32_t>(height);
    pixels.bytes.assign(data, data + static_cast<size_t>(width) * height * 4);
    stbi_image_free(data);
    return pixels;
}

} // namespace testutil
