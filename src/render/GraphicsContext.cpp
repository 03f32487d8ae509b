#include "render/GraphicsContext.h"

#include <stb_image_write.h>
#include <vulkan/vulkan.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "core/KelmorvaneClient.h"
#include "core/Log.h"
#include "core/PerfHistory.h"
#include "core/UniqueID.h"
#include "core/Version.h"
#include "platform/Sdl.h"
#include "render/vk/MemoryAllocator.h"
#include "screens/Display.h"

GraphicsContext* GraphicsContext::instance = nullptr;

namespace {

constexpr const char* swapchainExtension = VK_KHR_SWAPCHAIN_EXTENSION_NAME;

struct QueueFamilies {
    std::optional<uint32_t> graphics;
    std::optional<uint32_t> present;
    bool isComplete() const { return graphics && present; }
};

QueueFamilies findQueueFamilies(VkPhysicalDevice device, VkSurfaceKHR surface) {
    uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, families.data());
    auto canPresent = [&](uint32_t family) {
        VkBool32 supported = VK_FALSE;
        vkGetPhysicalDeviceSurfaceSupportKHR(device, family, surface, &supported);
        return supported == VK_TRUE;
    };
    QueueFamilies result;
    // Preferably one family that does both.
    for (uint32_t i = 0; i < count; ++i) {
        if ((families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) && canPresent(i)) {
            result.graphics = i;
            result.present = i;
            return result;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) result.graphics = i;
        if (canPresent(i)) result.present = i;
    }
    return result;
}

bool offersSwapchain(VkPhysicalDevice device) {
    uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> extensions(count);
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, extensions.data());
    return std::any_of(extensions.begin(), extensions.end(),
                       [](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, swapchainExtension) == 0; });
}

bool surfaceIsUsable(VkPhysicalDevice device, VkSurfaceKHR surface) {
    uint32_t formats = 0, modes = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(device, surface, &formats, nullptr);
    vkGetPhysicalDeviceSurfacePresentModesKHR(device, surface, &modes, nullptr);
    return formats > 0 && modes > 0;
}

// Higher is better; none when the device cannot serve the window.
std::optional<int> rankPhysicalDevice(VkPhysicalDevice device, VkSurfaceKHR surface) {
    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(device, &properties);
    int score;
    switch (properties.deviceType) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: score = 1000; break;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: score = 100; break;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: score = 10; break;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: score = 1; break;
    default: return std::nullopt;
    }
    if (properties.limits.maxComputeWorkGroupSize[0] < 64) return std::nullopt;
    QueueFamilies families = findQueueFamilies(device, surface);
    if (!families.isComplete() || !offersSwapchain(device) || !surfaceIsUsable(device, surface)) return std::nullopt;
    if (*families.graphics == *families.present) score += 1;
    return score;
}

} // namespace

struct GraphicsContext::Vulkan {
    VkInstance instance = VK_NULL_HANDLE;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    QueueFamilies families;
    VkQueue graphicsQueue = VK_NULL_HANDLE;
    VkQueue presentQueue = VK_NULL_HANDLE;
    std::unique_ptr<Vk::MemoryAllocator> allocator;

    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkExtent2D extent{};
    std::vector<VkImage> images;
    std::vector<VkImageView> imageViews;
    std::vector<VkFramebuffer> framebuffers;
    VkRenderPass guiRenderPass = VK_NULL_HANDLE;
    VkRenderPass clearRenderPass = VK_NULL_HANDLE;

    VkCommandPool commandPool = VK_NULL_HANDLE;
    struct FrameInFlight {
        VkCommandBuffer cmdbuf = VK_NULL_HANDLE;
        VkSemaphore imageAvailable = VK_NULL_HANDLE;
        VkSemaphore renderFinished = VK_NULL_HANDLE;
        VkFence fence = VK_NULL_HANDLE;
        VkBuffer screenshotBuffer = VK_NULL_HANDLE;
        Vk::MemoryAllocator::Allocation screenshotMemory;
        VkExtent2D screenshotExtent{};
        uint32_t submitTicks = 0;
    };
    FrameInFlight frames[2];
    int currentFrame = 0;

    // The frame being recorded.
    VkCommandBuffer cmdbuf = VK_NULL_HANDLE;
    uint32_t imageIndex = 0;
    bool guiPassRecorded = false;

    VkRenderPass createRenderPass(bool clear) const {
        VkAttachmentDescription attachment{};
        attachment.format = format;
        attachment.samples = VK_SAMPLE_COUNT_1_BIT;
        attachment.loadOp = clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
        attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        attachment.initialLayout = clear ? VK_IMAGE_LAYOUT_UNDEFINED : VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
        attachment.finalLayout = clear ? VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL : VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;

        VkAttachmentReference reference{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        VkSubpassDescription subpass{};
        subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
        subpass.colorAttachmentCount = 1;
        subpass.pColorAttachments = &reference;

        // In: after the acquire (waited on at colour output) and earlier colour
        // writes. Out (GUI pass): before the screenshot copy reads the image.
        VkSubpassDependency dependencies[2]{};
        dependencies[0].srcSubpass = VK_SUBPASS_EXTERNAL;
        dependencies[0].dstSubpass = 0;
        dependencies[0].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        dependencies[0].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        dependencies[0].dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        dependencies[0].dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        dependencies[1].srcSubpass = 0;
        dependencies[1].dstSubpass = VK_SUBPASS_EXTERNAL;
        dependencies[1].srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        dependencies[1].srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        dependencies[1].dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
        dependencies[1].dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT |
                                        VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;

        VkRenderPassCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
        info.attachmentCount = 1;
        info.pAttachments = &attachment;
        info.subpassCount = 1;
        info.pSubpasses = &subpass;
        info.dependencyCount = 2;
        info.pDependencies = dependencies;
        VkRenderPass pass = VK_NULL_HANDLE;
        if (vkCreateRenderPass(device, &info, nullptr, &pass) != VK_SUCCESS) crash("Failed to create render pass!");
        return pass;
    }
};

GraphicsContext::GraphicsContext() : vk(std::make_unique<Vulkan>()) {
    instance = this;

    std::string title = formatString("Kelmorvane $+", Version::ofThisBuild);
    if (envVars.devMode) title += " [DEV MODE]";
    m_window = sdl::createVulkanWindow(title, m_windowWidth, m_windowHeight, true);
    if (!m_window) crash(formatString("Failed to create window: $+", sdl::getError()));

    // Instance.
    std::vector<const char*> extensions;
    if (!sdl::getVulkanInstanceExtensions(m_window, extensions))
        crash(formatString("Failed to get the Vulkan instance extensions: $+", sdl::getError()));
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "Kelmorvane";
    app.applicationVersion = VK_MAKE_VERSION(Version::ofThisBuild.major, Version::ofThisBuild.minor,
                                             Version::ofThisBuild.patch);
    app.pEngineName = "No Engine";
    app.engineVersion = VK_MAKE_VERSION(1, 0, 0);
    app.apiVersion = VK_API_VERSION_1_0;
    VkInstanceCreateInfo instanceInfo{};
    instanceInfo.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    instanceInfo.pApplicationInfo = &app;
    instanceInfo.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    instanceInfo.ppEnabledExtensionNames = extensions.data();
    if (vkCreateInstance(&instanceInfo, nullptr, &vk->instance) != VK_SUCCESS)
        crash("Failed to create the Vulkan instance!");

    if (!sdl::createVulkanSurface(m_window, vk->instance, &vk->surface)) crash("Failed to create the window surface!");

    // Physical device: the best-ranked, the earlier one on a tie.
    Log::info("Ranking physical devices...");
    uint32_t deviceCount = 0;
    vkEnumeratePhysicalDevices(vk->instance, &deviceCount, nullptr);
    std::vector<VkPhysicalDevice> devices(deviceCount);
    vkEnumeratePhysicalDevices(vk->instance, &deviceCount, devices.data());
    int bestScore = -1;
    for (VkPhysicalDevice device : devices) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(device, &properties);
        std::optional<int> score = rankPhysicalDevice(device, vk->surface);
        if (!score) {
            Log::info(formatString("$+ -> unsuitable", properties.deviceName));
            continue;
        }
        Log::info(formatString("$+ -> $+", properties.deviceName, *score));
        if (*score > bestScore) {
            bestScore = *score;
            vk->physicalDevice = device;
        }
    }
    if (vk->physicalDevice == VK_NULL_HANDLE) crash("Failed to find any suitable GPU!");
    VkPhysicalDeviceProperties chosen;
    vkGetPhysicalDeviceProperties(vk->physicalDevice, &chosen);
    Log::info(formatString("Using device '$+'", chosen.deviceName));

    // Logical device: one queue per distinct family.
    vk->families = findQueueFamilies(vk->physicalDevice, vk->surface);
    std::set<uint32_t> distinctFamilies = {*vk->families.graphics, *vk->families.present};
    std::vector<VkDeviceQueueCreateInfo> queueInfos;
    float priority = 1.0f;
    for (uint32_t family : distinctFamilies) {
        VkDeviceQueueCreateInfo queueInfo{};
        queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        queueInfo.queueFamilyIndex = family;
        queueInfo.queueCount = 1;
        queueInfo.pQueuePriorities = &priority;
        queueInfos.push_back(queueInfo);
    }
    VkDeviceCreateInfo deviceInfo{};
    deviceInfo.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    deviceInfo.queueCreateInfoCount = static_cast<uint32_t>(queueInfos.size());
    deviceInfo.pQueueCreateInfos = queueInfos.data();
    deviceInfo.enabledExtensionCount = 1;
    deviceInfo.ppEnabledExtensionNames = &swapchainExtension;
    if (vkCreateDevice(vk->physicalDevice, &deviceInfo, nullptr, &vk->device) != VK_SUCCESS)
        crash("Failed to create logical device.");
    vkGetDeviceQueue(vk->device, *vk->families.graphics, 0, &vk->graphicsQueue);
    vkGetDeviceQueue(vk->device, *vk->families.present, 0, &vk->presentQueue);
    vk->allocator = std::make_unique<Vk::MemoryAllocator>(vk->physicalDevice, vk->device);

    recreateSwapchain();

    VkCommandPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = *vk->families.graphics;
    if (vkCreateCommandPool(vk->device, &poolInfo, nullptr, &vk->commandPool) != VK_SUCCESS)
        crash("Failed to create command pool!");

    for (Vulkan::FrameInFlight& frame : vk->frames) {
        VkCommandBufferAllocateInfo allocInfo{};
        allocInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        allocInfo.commandPool = vk->commandPool;
        allocInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        allocInfo.commandBufferCount = 1;
        if (vkAllocateCommandBuffers(vk->device, &allocInfo, &frame.cmdbuf) != VK_SUCCESS)
            crash("Failed to allocate command buffers!");
        VkSemaphoreCreateInfo semaphoreInfo{};
        semaphoreInfo.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
        VkFenceCreateInfo fenceInfo{};
        fenceInfo.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
        fenceInfo.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        if (vkCreateSemaphore(vk->device, &semaphoreInfo, nullptr, &frame.imageAvailable) != VK_SUCCESS ||
            vkCreateSemaphore(vk->device, &semaphoreInfo, nullptr, &frame.renderFinished) != VK_SUCCESS ||
            vkCreateFence(vk->device, &fenceInfo, nullptr, &frame.fence) != VK_SUCCESS)
            crash("Failed to create synchronization objects!");
    }
}

GraphicsContext::~GraphicsContext() {
    vkDeviceWaitIdle(vk->device);
    for (int slot = 0; slot < 2; ++slot) {
        Vulkan::FrameInFlight& frame = vk->frames[slot];
        if (frame.screenshotBuffer != VK_NULL_HANDLE) writeScreenshot(slot);
        vkDestroyFence(vk->device, frame.fence, nullptr);
        vkDestroySemaphore(vk->device, frame.renderFinished, nullptr);
        vkDestroySemaphore(vk->device, frame.imageAvailable, nullptr);
    }
    vkDestroyCommandPool(vk->device, vk->commandPool, nullptr);
    destroySwapchain();
    vk->allocator.reset();
    vkDestroyDevice(vk->device, nullptr);
    vkDestroySurfaceKHR(vk->instance, vk->surface, nullptr);
    vkDestroyInstance(vk->instance, nullptr);
    sdl::destroyWindow(m_window);
    if (instance == this) instance = nullptr;
}

void GraphicsContext::destroySwapchain() {
    for (VkFramebuffer framebuffer : vk->framebuffers) vkDestroyFramebuffer(vk->device, framebuffer, nullptr);
    vk->framebuffers.clear();
    for (VkImageView view : vk->imageViews) vkDestroyImageView(vk->device, view, nullptr);
    vk->imageViews.clear();
    vkDestroyRenderPass(vk->device, vk->guiRenderPass, nullptr);
    vkDestroyRenderPass(vk->device, vk->clearRenderPass, nullptr);
    vk->guiRenderPass = vk->clearRenderPass = VK_NULL_HANDLE;
    vkDestroySwapchainKHR(vk->device, vk->swapchain, nullptr);
    vk->swapchain = VK_NULL_HANDLE;
    vk->images.clear();
}

void GraphicsContext::recreateSwapchain() {
    vkDeviceWaitIdle(vk->device);
    int width = 0, height = 0;
    sdl::getWindowSizeInPixels(m_window, &width, &height);
    if (width == 0 || height == 0) {
        // Minimised: keep everything until the window has a size again.
        m_needsSwapchainRecreation = true;
        return;
    }
    destroySwapchain();

    VkSurfaceCapabilitiesKHR capabilities;
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(vk->physicalDevice, vk->surface, &capabilities);
    uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(vk->physicalDevice, vk->surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(vk->physicalDevice, vk->surface, &count, formats.data());
    vkGetPhysicalDeviceSurfacePresentModesKHR(vk->physicalDevice, vk->surface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(vk->physicalDevice, vk->surface, &count, modes.data());
    if (formats.empty()) crash("Failed to create the swap chain!");

    VkSurfaceFormatKHR format = formats[0];
    for (const VkSurfaceFormatKHR& candidate : formats) {
        if (candidate.format == VK_FORMAT_B8G8R8A8_SRGB && candidate.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) {
            format = candidate;
            break;
        }
    }
    VkPresentModeKHR mode = std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_MAILBOX_KHR) != modes.end()
                                ? VK_PRESENT_MODE_MAILBOX_KHR
                                : VK_PRESENT_MODE_FIFO_KHR;
    VkExtent2D extent = capabilities.currentExtent;
    if (extent.width == 0xFFFFFFFFu) {
        extent.width = std::clamp(static_cast<uint32_t>(width), capabilities.minImageExtent.width,
                                  capabilities.maxImageExtent.width);
        extent.height = std::clamp(static_cast<uint32_t>(height), capabilities.minImageExtent.height,
                                   capabilities.maxImageExtent.height);
    }
    uint32_t imageCount = capabilities.minImageCount + 1;
    if (capabilities.maxImageCount != 0 && capabilities.maxImageCount < imageCount)
        imageCount = capabilities.maxImageCount;

    VkSwapchainCreateInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = vk->surface;
    info.minImageCount = imageCount;
    info.imageFormat = format.format;
    info.imageColorSpace = format.colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    uint32_t families[] = {*vk->families.graphics, *vk->families.present};
    if (families[0] == families[1]) {
        info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    } else {
        info.imageSharingMode = VK_SHARING_MODE_CONCURRENT;
        info.queueFamilyIndexCount = 2;
        info.pQueueFamilyIndices = families;
    }
    info.preTransform = capabilities.currentTransform;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    info.presentMode = mode;
    info.clipped = VK_TRUE;
    if (vkCreateSwapchainKHR(vk->device, &info, nullptr, &vk->swapchain) != VK_SUCCESS)
        crash("Failed to create the swap chain!");
    vk->format = format.format;
    vk->extent = extent;
    vkGetSwapchainImagesKHR(vk->device, vk->swapchain, &count, nullptr);
    vk->images.resize(count);
    vkGetSwapchainImagesKHR(vk->device, vk->swapchain, &count, vk->images.data());

    vk->guiRenderPass = vk->createRenderPass(false);
    vk->clearRenderPass = vk->createRenderPass(true);

    for (VkImage image : vk->images) {
        VkImageViewCreateInfo viewInfo{};
        viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        viewInfo.image = image;
        viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
        viewInfo.format = vk->format;
        viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        VkImageView view = VK_NULL_HANDLE;
        if (vkCreateImageView(vk->device, &viewInfo, nullptr, &view) != VK_SUCCESS)
            crash("Failed to create image view!");
        vk->imageViews.push_back(view);

        VkFramebufferCreateInfo framebufferInfo{};
        framebufferInfo.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        framebufferInfo.renderPass = vk->guiRenderPass;
        framebufferInfo.attachmentCount = 1;
        framebufferInfo.pAttachments = &view;
        framebufferInfo.width = extent.width;
        framebufferInfo.height = extent.height;
        framebufferInfo.layers = 1;
        VkFramebuffer framebuffer = VK_NULL_HANDLE;
        if (vkCreateFramebuffer(vk->device, &framebufferInfo, nullptr, &framebuffer) != VK_SUCCESS)
            crash("Failed to create framebuffer!");
        vk->framebuffers.push_back(framebuffer);
    }
}

bool GraphicsContext::drawFrame() {
    if (m_needsSwapchainRecreation) {
        m_needsSwapchainRecreation = false;
        recreateSwapchain();
        if (m_needsSwapchainRecreation) return false;
    }
    auto start = std::chrono::steady_clock::now();

    int slot = vk->currentFrame;
    Vulkan::FrameInFlight& frame = vk->frames[slot];
    // Never wait for the GPU: a slot still in flight skips this pass.
    if (vkGetFenceStatus(vk->device, frame.fence) != VK_SUCCESS) {
        if (static_cast<uint32_t>(sdl::getTicks()) - frame.submitTicks > 10000)
            crash("GPU freeze detected: A single frame has been rendering for more than 10s!");
        return false;
    }
    if (frame.screenshotBuffer != VK_NULL_HANDLE) writeScreenshot(slot);

    VkResult acquired = vkAcquireNextImageKHR(vk->device, vk->swapchain, 0, frame.imageAvailable, VK_NULL_HANDLE,
                                              &vk->imageIndex);
    if (acquired == VK_NOT_READY || acquired == VK_TIMEOUT) return false; // no image free yet
    if (acquired != VK_SUCCESS && acquired != VK_SUBOPTIMAL_KHR) {
        recreateSwapchain();
        return false;
    }

    PerfHistory::frame.beginTimeline();
    vk->currentFrame = (vk->currentFrame + 1) % 2;
    vkResetFences(vk->device, 1, &frame.fence);

    vk->cmdbuf = frame.cmdbuf;
    vkResetCommandBuffer(vk->cmdbuf, 0);
    VkCommandBufferBeginInfo beginInfo{};
    beginInfo.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    vkBeginCommandBuffer(vk->cmdbuf, &beginInfo);
    vk->guiPassRecorded = false;

    if (!Display::navStack.empty()) Display::getCurrent()->draw(*this);
    if (!vk->guiPassRecorded) {
        // A screen that drew nothing still leaves a presentable image.
        clearGui(0.0f, 0.0f, 0.0f, 1.0f);
        beginGui();
        endGui();
    }

    VkImage image = vk->images[vk->imageIndex];
    if (m_screenshotRequested) {
        m_screenshotRequested = false;
        frame.screenshotExtent = vk->extent;
        VkBufferCreateInfo bufferInfo{};
        bufferInfo.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
        bufferInfo.size = static_cast<VkDeviceSize>(vk->extent.width) * vk->extent.height * 4;
        bufferInfo.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        if (vkCreateBuffer(vk->device, &bufferInfo, nullptr, &frame.screenshotBuffer) != VK_SUCCESS)
            crash("Failed to create buffer!");
        VkMemoryRequirements requirements;
        vkGetBufferMemoryRequirements(vk->device, frame.screenshotBuffer, &requirements);
        frame.screenshotMemory = vk->allocator->allocate(
            requirements, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
        vkBindBufferMemory(vk->device, frame.screenshotBuffer, frame.screenshotMemory.memory, 0);
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {vk->extent.width, vk->extent.height, 1};
        vkCmdCopyImageToBuffer(vk->cmdbuf, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, frame.screenshotBuffer, 1,
                               &region);
        VkBufferMemoryBarrier toHost{};
        toHost.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
        toHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
        toHost.srcQueueFamilyIndex = toHost.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        toHost.buffer = frame.screenshotBuffer;
        toHost.size = VK_WHOLE_SIZE;
        vkCmdPipelineBarrier(vk->cmdbuf, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1,
                             &toHost, 0, nullptr);
    }

    VkImageMemoryBarrier toPresent{};
    toPresent.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    toPresent.srcAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    toPresent.dstAccessMask = 0;
    toPresent.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    toPresent.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    toPresent.srcQueueFamilyIndex = toPresent.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toPresent.image = image;
    toPresent.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(vk->cmdbuf, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0,
                         nullptr, 0, nullptr, 1, &toPresent);
    vkEndCommandBuffer(vk->cmdbuf);

    VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &frame.imageAvailable;
    submit.pWaitDstStageMask = &waitStage;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &vk->cmdbuf;
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &frame.renderFinished;
    if (vkQueueSubmit(vk->graphicsQueue, 1, &submit, frame.fence) != VK_SUCCESS)
        crash("Failed to submit draw command buffer!");
    frame.submitTicks = static_cast<uint32_t>(sdl::getTicks());

    VkPresentInfoKHR present{};
    present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &frame.renderFinished;
    present.swapchainCount = 1;
    present.pSwapchains = &vk->swapchain;
    present.pImageIndices = &vk->imageIndex;
    vkQueuePresentKHR(vk->presentQueue, &present); // an out-of-date swapchain shows at the next acquire

    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    KelmorvaneClient::notifyFrameTime(took.count());
    return true;
}

namespace {
// Begins a render pass over the whole current swapchain image.
void beginPass(VkCommandBuffer cmdbuf, VkRenderPass pass, VkFramebuffer framebuffer, VkExtent2D extent,
               const VkClearValue& clear) {
    VkRenderPassBeginInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    info.renderPass = pass;
    info.framebuffer = framebuffer;
    info.renderArea.extent = extent;
    info.clearValueCount = 1;
    info.pClearValues = &clear;
    vkCmdBeginRenderPass(cmdbuf, &info, VK_SUBPASS_CONTENTS_INLINE);
}
} // namespace

void GraphicsContext::clearGui(float red, float green, float blue, float alpha) {
    VkClearValue clear{};
    clear.color = {{red, green, blue, alpha}};
    beginPass(vk->cmdbuf, vk->clearRenderPass, vk->framebuffers[vk->imageIndex], vk->extent, clear);
    vkCmdEndRenderPass(vk->cmdbuf);
}

void GraphicsContext::beginGui() {
    beginPass(vk->cmdbuf, vk->guiRenderPass, vk->framebuffers[vk->imageIndex], vk->extent, VkClearValue{});
    vk->guiPassRecorded = true;
}

void GraphicsContext::endGui() { vkCmdEndRenderPass(vk->cmdbuf); }

void GraphicsContext::writeScreenshot(int slot) {
    Vulkan::FrameInFlight& frame = vk->frames[slot];
    uint32_t width = frame.screenshotExtent.width, height = frame.screenshotExtent.height;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    void* mapped = nullptr;
    if (vkMapMemory(vk->device, frame.screenshotMemory.memory, 0, VK_WHOLE_SIZE, 0, &mapped) == VK_SUCCESS) {
        std::memcpy(pixels.data(), mapped, pixels.size());
        vkUnmapMemory(vk->device, frame.screenshotMemory.memory);
        // The swapchain holds B, G, R, A.
        for (size_t i = 0; i < pixels.size(); i += 4) {
            std::swap(pixels[i], pixels[i + 2]);
            pixels[i + 3] = 255;
        }
        std::error_code ignored;
        std::filesystem::create_directories("screenshots", ignored);
        std::string path = formatString("screenshots/screenshot-$+.png", UniqueID::generate());
        stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 4, pixels.data(),
                       static_cast<int>(width) * 4);
        Log::info(formatString("Screenshot saved to '$+'.", path));
    }
    vkDestroyBuffer(vk->device, frame.screenshotBuffer, nullptr);
    frame.screenshotBuffer = VK_NULL_HANDLE;
    vk->allocator->free(frame.screenshotMemory);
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
