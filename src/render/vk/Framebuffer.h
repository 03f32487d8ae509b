#pragma once
// A framebuffer of one layer; keeps its render pass and image views alive.
#include <vulkan/vulkan.h>

#include <memory>
#include <vector>

namespace Vk {

class Device;
class ImageView;
class RenderPass;

class Framebuffer {
public:
    // A failure ends the process.
    Framebuffer(std::shared_ptr<Device> device, std::shared_ptr<RenderPass> renderPass,
                std::vector<std::shared_ptr<ImageView>> views, uint32_t width, uint32_t height);
    ~Framebuffer();
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;

    VkFramebuffer inner() const { return framebuffer; }

private:
    std::shared_ptr<Device> device;
    std::shared_ptr<RenderPass> renderPass;
    std::vector<std::shared_ptr<ImageView>> views;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
};

} // namespace Vk
