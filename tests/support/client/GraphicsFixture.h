#pragma once
// Test bases for the Vulkan layer and the graphics context: every test runs on
// this process's Xvfb display and lavapipe with the setting validationLayers
// on, logging to a file of its own; a validation error ends the process and
// any warning in the log fails the test.
#include <gtest/gtest.h>
#include <vulkan/vulkan.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/TestUtil.h"

struct SDL_Window;

namespace Vk {
class CommandBuffer;
class CommandPool;
class Device;
class Instance;
class Surface;
} // namespace Vk

namespace testutil {

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Fails on any warning or error in the log; releases the process-wide graphics objects.
    void TearDown() override;
    std::string log() const;
    bool logHas(const std::string& text) const { return log().find(text) != std::string::npos; }

    TempDir dir;
};

// A window with its own Vulkan instance, surface and device.
class DeviceTest : public GraphicsTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Records commands into a one-time command buffer, submits it and waits for the device.
    void run(const std::function<void(Vk::CommandBuffer&)>& record);

    SDL_Window* window = nullptr;
    std::shared_ptr<Vk::Instance> instance;
    std::shared_ptr<Vk::Surface> surface;
    std::shared_ptr<Vk::Device> device;
    std::shared_ptr<Vk::CommandPool> pool;
};

// An RGBA image read back from the GPU, for comparing pixels.
struct Pixels {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes; // four per pixel, rows from the top
    const uint8_t* at(uint32_t x, uint32_t y) const { return &bytes[(static_cast<size_t>(y) * width + x) * 4]; }
};
// Decodes a PNG file; empty on failure.
Pixels readPng(const std::string& path);

} // namespace testutil
