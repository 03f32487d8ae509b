#pragma once
// The logical device: the physical device chosen by score, its queue
// families and queues, and the memory allocator of every buffer and image.
#include <vulkan/vulkan.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace Vk {

class Instance;
class MemoryAllocator;
class Surface;

class Device {
public:
    struct QueueFamilies {
        std::optional<uint32_t> graphicsFamily;
        std::optional<uint32_t> presentFamily;
        bool isComplete() const { return graphicsFamily && presentFamily; }
    };

    struct SwapchainSupportDetails {
        VkSurfaceCapabilitiesKHR capabilities{};
        std::vector<VkSurfaceFormatKHR> formats;
        std::vector<VkPresentModeKHR> presentModes;
    };

    class Queue {
    public:
        explicit Queue(VkQueue queue = VK_NULL_HANDLE) : queue(queue) {}
        VkQueue inner() const { return queue; }

    private:
        VkQueue queue;
    };

    // What the device's subgroups offer: their size, the stages and the kinds of operation (none
    // before Vulkan 1.1).
    struct SubgroupProperties {
        uint32_t size = 0;
        VkShaderStageFlags stages = 0;
        VkSubgroupFeatureFlags operations = 0;
    };

    struct ComputeLimits {
        uint32_t maxWorkGroupCount[3]{};
        uint32_t maxWorkGroupSize[3]{};
        uint32_t maxWorkGroupInvocations = 0;
    };

    // What the choice of a physical device looks at, read from the driver.
    struct QueueFamilyDescription {
        VkQueueFlags flags = 0;
        bool canPresent = false;
    };
    struct PhysicalDeviceDescription {
        std::string name;
        VkPhysicalDeviceType type = VK_PHYSICAL_DEVICE_TYPE_OTHER;
        uint32_t apiVersion = 0;
        uint32_t maxComputeWorkGroupSizeX = 0;
        std::vector<QueueFamilyDescription> queueFamilies;
        std::vector<std::string> extensions;
        size_t surfaceFormatCount = 0;
        size_t presentModeCount = 0;
    };

    // Chooses the physical device and creates the device; a failure ends the process.
    Device(std::shared_ptr<Instance> instance, std::shared_ptr<Surface> surface);
    // Destroys the allocator, then the device.
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    VkDevice inner() const { return device; }
    VkPhysicalDevice getPhysicalDevice() const { return physicalDevice; }
    const std::shared_ptr<Instance>& getInstance() const { return instance; }
    const std::shared_ptr<Surface>& getSurface() const { return surface; }
    const QueueFamilies& getQueueFamilies() const { return queueFamilies; }
    // Queried afresh from the surface.
    SwapchainSupportDetails getSwapchainSupportDetails() const;
    // The first candidate whose features for the tiling (linear or optimal)
    // hold every flag; none ends the process.
    VkFormat findSupportedFormat(const std::vector<VkFormat>& candidates, VkImageTiling tiling,
                                 VkFormatFeatureFlags features) const;
    // A depth format with stencil for optimal tiling (every device has one of the two it tries).
    VkFormat findDepthStencilFormat() const;
    // A depth format without stencil where the device has one for attachments (a format with stencil
    // else).
    VkFormat findDepthFormat() const;
    MemoryAllocator& getAllocator() const { return *allocator; }
    uint32_t getNumMemoryHeaps() const { return memoryProperties.memoryHeapCount; }
    // Timestamps are supported on every graphics and compute queue.
    bool areTimerQueriesEnabled() const { return properties.limits.timestampComputeAndGraphics == VK_TRUE; }
    void waitIdle() const;

    const VkPhysicalDeviceProperties& getProperties() const { return properties; }
    const VkPhysicalDeviceFeatures& getFeatures() const { return features; }
    const VkPhysicalDeviceMemoryProperties& getMemoryProperties() const { return memoryProperties; }
    const ComputeLimits& getComputeLimits() const { return computeLimits; }
    const SubgroupProperties& getSubgroupProperties() const { return subgroups; }
    const Queue& getGraphicsQueue() const { return graphicsQueue; }
    const Queue& getPresentQueue() const { return presentQueue; }

    static const std::vector<const char*> deviceExtensions;

    // The device's score: higher is better, none when it cannot serve the window or runs no
    // Vulkan 1.1 (the terrain program uses subgroup operations).
    static std::optional<int> rankPhysicalDevice(const PhysicalDeviceDescription& device);
    // The first family that draws and presents serves both; without one, the
    // last family that draws and the last that presents.
    static QueueFamilies findQueueFamilies(const std::vector<QueueFamilyDescription>& families);
    static bool areDeviceExtensionsSupported(const std::vector<std::string>& offered);
    // Logs the ranking and returns the position of the best device, the
    // earlier one on a tie; none when no device is suitable.
    static std::optional<size_t> pickPhysicalDevice(const std::vector<PhysicalDeviceDescription>& devices);
    static SwapchainSupportDetails querySwapchainSupport(VkPhysicalDevice device, VkSurfaceKHR surface);

private:
    PhysicalDeviceDescription describe(VkPhysicalDevice device) const;
    void logProperties() const;

    std::shared_ptr<Instance> instance;
    std::shared_ptr<Surface> surface;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    QueueFamilies queueFamilies;
    VkPhysicalDeviceFeatures features{};
    VkPhysicalDeviceProperties properties{};
    VkPhysicalDeviceMemoryProperties memoryProperties{};
    ComputeLimits computeLimits;
    SubgroupProperties subgroups;
    Queue graphicsQueue;
    Queue presentQueue;
    std::unique_ptr<MemoryAllocator> allocator;
};

// One item per line, the enumerant names of the Vulkan headers.
std::ostream& operator<<(std::ostream& stream, const Device::SwapchainSupportDetails& details);

} // namespace Vk
