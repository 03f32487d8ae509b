/*
 * Selects a GPU that can draw to the given surface and opens a logical device on it. The
 * constructor first reduces each candidate to a plain description, so that scoring and queue
 * family selection work on data alone, without driver calls. The winner's limits are then read and
 * logged, its queues and logical device created, and the memory allocator built on top. Later
 * queries about formats and the swapchain go to the chosen physical device, and the swapchain ones
 * ask the driver again each time.
 */
#include "render/vk/Device.h"

#include <set>
#include <sstream>

#include "core/Log.h"
#include "core/Settings.h"
#include "render/vk/EnumNames.h"
#include "render/vk/Instance.h"
#include "render/vk/MemoryAllocator.h"
#include "render/vk/Surface.h"

namespace Vk {

// This one list serves both the suitability check and device creation, so an extension added here
// also rules out GPUs that lack it.
const std::vector<const char*> Device::deviceExtensions = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};

Device::Device(std::shared_ptr<Instance> instance, std::shared_ptr<Surface> surface)
    : instance(std::move(instance)), surface(std::move(surface)) {
    std::vector<VkPhysicalDevice> candidates = this->instance->getPhysicalDevices();
    std::vector<PhysicalDeviceDescription> descriptions;
    // Descriptions keep the order of the candidates, which lets the index picked from one list
    // select from the other.
    for (VkPhysicalDevice candidate : candidates) descriptions.push_back(describe(candidate));
    std::optional<size_t> chosen = pickPhysicalDevice(descriptions);
    if (!chosen) crash("Failed to find any suitable GPU!");
    physicalDevice = candidates[*chosen];
    // Ranking ran this same function on the same data and rejected incomplete results, so both
    // family indices are set here and can be dereferenced below.
    queueFamilies = findQueueFamilies(descriptions[*chosen].queueFamilies);

    vkGetPhysicalDeviceFeatures(physicalDevice, &features);
    vkGetPhysicalDeviceProperties(physicalDevice, &properties);
    for (int i = 0; i < 3; ++i) {
        computeLimits.maxWorkGroupCount[i] = properties.limits.maxComputeWorkGroupCount[i];
        computeLimits.maxWorkGroupSize[i] = properties.limits.maxComputeWorkGroupSize[i];
    }
    computeLimits.maxWorkGroupInvocations = properties.limits.maxComputeWorkGroupInvocations;
    VkPhysicalDeviceSubgroupProperties subgroupProperties{};
    subgroupProperties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SUBGROUP_PROPERTIES;
    VkPhysicalDeviceProperties2 properties2{};
    properties2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
    // The driver fills structures chained through pNext, so the subgroup data arrives with the
    // same call. That call is core since Vulkan 1.1, which ranking has already required of the
    // device.
    properties2.pNext = &subgroupProperties;
    vkGetPhysicalDeviceProperties2(physicalDevice, &properties2);
    subgroups = {subgroupProperties.subgroupSize, subgroupProperties.supportedStages,
                 subgroupProperties.supportedOperations};
    // Logging reads the properties, compute limits and subgroup data, so it has to follow the
    // queries above; it needs no logical device.
    logProperties();

    float priority = 1.0f;
    // Vulkan wants each queue family named once among the create infos, and the set merges equal
    // indices. Families 0 and 0 give one entry, 0 and 2 give two.
    std::set<uint32_t> families = {*queueFamilies.graphicsFamily, *queueFamilies.presentFamily};
    std::vector<VkDeviceQueueCreateInfo> queueInfos;
    for (uint32_t family : families) {
        VkDeviceQueueCreateInfo queueInfo{};
        queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
        queueInfo.queueFamilyIndex = family;
        queueInfo.queueCount = 1;
        // Every entry points at the same local priority, which must stay in scope until
        // vkCreateDevice has run.
        queueInfo.pQueuePriorities = &priority;
        queueInfos.push_back(queueInfo);
    }
    // Only the features set in this structure are switched on. The features member instead records
    // what the GPU supports, so a feature reported there may still be off.
    VkPhysicalDeviceFeatures enabled{};
    enabled.independentBlend = VK_TRUE;
    // Points wider than a pixel where offered (the terrain pass's blocks).
    enabled.largePoints = features.largePoints;
    VkDeviceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.queueCreateInfoCount = static_cast<uint32_t>(queueInfos.size());
    info.pQueueCreateInfos = queueInfos.data();
    info.pEnabledFeatures = &enabled;
    info.enabledExtensionCount = static_cast<uint32_t>(deviceExtensions.size());
    info.ppEnabledExtensionNames = deviceExtensions.data();
    if (settings.validationLayers) {
        info.enabledLayerCount = static_cast<uint32_t>(Instance::validationLayers.size());
        info.ppEnabledLayerNames = Instance::validationLayers.data();
    }
    if (vkCreateDevice(physicalDevice, &info, nullptr, &device) != VK_SUCCESS) crash("Failed to create logical device.");

    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &memoryProperties);
    VkQueue queue = VK_NULL_HANDLE;
    // When one family serves both roles, both calls ask for queue 0 of that family and get the
    // same handle, so the two Queue objects then share one Vulkan queue.
    vkGetDeviceQueue(device, *queueFamilies.graphicsFamily, 0, &queue);
    graphicsQueue = Queue(queue);
    vkGetDeviceQueue(device, *queueFamilies.presentFamily, 0, &queue);
    presentQueue = Queue(queue);
    // The allocator takes the logical device, so it can only be built once that exists.
    allocator = std::make_unique<MemoryAllocator>(physicalDevice, device);
}

Device::~Device() {
    // Members are destroyed after this body ends, which would be too late for the allocator: its
    // memory must be freed while the device still exists.
    allocator.reset();
    vkDestroyDevice(device, nullptr);
}

void Device::logProperties() const {
    // One log line per line of the text.
    Log::info("Properties of selected device:");
    bool timestamps = areTimerQueriesEnabled();
    Log::info(formatString("  - Timestamp query support? $+", timestamps ? "YES" : "NO"));
    if (timestamps) Log::info(formatString("    - Timestamp period: $+ns", properties.limits.timestampPeriod));
    auto triple = [](const uint32_t* v) { return formatString("($+, $+, $+)", v[0], v[1], v[2]); };
    Log::info("  - Max workgroup count: " + triple(computeLimits.maxWorkGroupCount));
    Log::info("  - Max workgroup size: " + triple(computeLimits.maxWorkGroupSize));
    Log::info(formatString("  - Max workgroup invocations: $+", computeLimits.maxWorkGroupInvocations));
    Log::info(formatString("  - Subgroups: size $+, stage bits $+, operation bits $+", subgroups.size,
                           subgroups.stages, subgroups.operations));

    std::ostringstream details;
    // The stream operator writes one text with line breaks; it is split again here so that each
    // line becomes its own log entry. Only the first gets the heading.
    details << getSwapchainSupportDetails();
    std::istringstream lines(details.str());
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        Log::info(first ? "Swapchain support details on selected device: " + line : line);
        first = false;
    }
}

// Gathers what ranking needs by asking the driver, including whether each queue family can present
// to this object's surface. It runs before a physical device is chosen, so it works on the
// candidate passed in.
Device::PhysicalDeviceDescription Device::describe(VkPhysicalDevice candidate) const {
    PhysicalDeviceDescription description;
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(candidate, &props);
    description.name = props.deviceName;
    description.type = props.deviceType;
    description.apiVersion = props.apiVersion;
    description.maxComputeWorkGroupSizeX = props.limits.maxComputeWorkGroupSize[0];

    uint32_t count = 0;
    // The first call, with a null array, returns only the count; the second fills the sized
    // vector.
    vkGetPhysicalDeviceQueueFamilyProperties(candidate, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(candidate, &count, families.data());
    for (uint32_t i = 0; i < count; ++i) {
        VkBool32 present = VK_FALSE;
        vkGetPhysicalDeviceSurfaceSupportKHR(candidate, i, surface->inner(), &present);
        // One entry is pushed per family in driver order, so a position in this list is also the
        // Vulkan family index that findQueueFamilies returns.
        description.queueFamilies.push_back({families[i].queueFlags, present == VK_TRUE});
    }

    vkEnumerateDeviceExtensionProperties(candidate, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> extensions(count);
    vkEnumerateDeviceExtensionProperties(candidate, nullptr, &count, extensions.data());
    for (uint32_t i = 0; i < count; ++i) description.extensions.emplace_back(extensions[i].extensionName);

    SwapchainSupportDetails support = querySwapchainSupport(candidate, surface->inner());
    description.surfaceFormatCount = support.formats.size();
    description.presentModeCount = support.presentModes.size();
    return description;
}

// The device type sets the base score, and the checks after it can only reject. The final bonus of
// 1 separates devices of one type without lifting any type above the next: a CPU device reaches at
// most 2, a virtual GPU starts at 10.
std::optional<int> Device::rankPhysicalDevice(const PhysicalDeviceDescription& device) {
    int score;
    switch (device.type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: score = 1000; break;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: score = 100; break;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: score = 10; break;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: score = 1; break;
    default: return std::nullopt;
    }
    if (device.maxComputeWorkGroupSizeX < 64) return std::nullopt;
    // Packed versions keep the major number above the minor and the minor above the patch, so a
    // plain integer comparison orders them: any 1.0 patch release falls below 1.1.
    if (device.apiVersion < VK_API_VERSION_1_1) return std::nullopt;
    QueueFamilies families = findQueueFamilies(device.queueFamilies);
    if (!families.isComplete()) return std::nullopt;
    if (!areDeviceExtensionsSupported(device.extensions)) return std::nullopt;
    if (device.surfaceFormatCount == 0 || device.presentModeCount == 0) return std::nullopt;
    // A single family for both roles earns the bonus, so a discrete GPU scores 1001 with it and
    // 1000 without.
    if (*families.graphicsFamily == *families.presentFamily) score += 1;
    return score;
}

Device::QueueFamilies Device::findQueueFamilies(const std::vector<QueueFamilyDescription>& families) {
    QueueFamilies result;
    for (uint32_t i = 0; i < families.size(); ++i) {
        if ((families[i].flags & VK_QUEUE_GRAPHICS_BIT) && families[i].canPresent) {
            result.graphicsFamily = i;
            result.presentFamily = i;
            return result;
        }
    }
    // No family does both at this point. Later matches overwrite earlier ones: with graphics only,
    // present only, graphics only, the result is graphics 2 and present 1. A role that no family
    // fills stays empty, which isComplete reports.
    for (uint32_t i = 0; i < families.size(); ++i) {
        if (families[i].flags & VK_QUEUE_GRAPHICS_BIT) result.graphicsFamily = i;
        if (families[i].canPresent) result.presentFamily = i;
    }
    return result;
}

// Strikes each offered name off the required set; whatever remains is missing. Unknown or repeated
// names change nothing, and an empty offer fails as long as something is required.
bool Device::areDeviceExtensionsSupported(const std::vector<std::string>& offered) {
    std::set<std::string> required(deviceExtensions.begin(), deviceExtensions.end());
    for (const std::string& name : offered) required.erase(name);
    return required.empty();
}

std::optional<size_t> Device::pickPhysicalDevice(const std::vector<PhysicalDeviceDescription>& devices) {
    Log::info("Ranking physical devices...");
    std::optional<size_t> best;
    int bestScore = 0;
    for (size_t i = 0; i < devices.size(); ++i) {
        std::optional<int> score = rankPhysicalDevice(devices[i]);
        if (!score) {
            Log::info(formatString("$+ -> unsuitable", devices[i].name));
            continue;
        }
        Log::info(formatString("$+ -> $+", devices[i].name, *score));
        // The first suitable device is taken whatever its score, and after that only a strictly
        // higher one replaces it. Scores 101, 1001, 1001 select index 1.
        if (!best || *score > bestScore) {
            best = i;
            bestScore = *score;
        }
    }
    if (best) Log::info(formatString("Using device '$+'", devices[*best].name));
    return best;
}

Device::SwapchainSupportDetails Device::querySwapchainSupport(VkPhysicalDevice device, VkSurfaceKHR surface) {
    SwapchainSupportDetails details;
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device, surface, &details.capabilities);
    uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(device, surface, &count, nullptr);
    details.formats.resize(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(device, surface, &count, details.formats.data());
    // The second call writes back how many entries it filled, so the vector is cut down if the
    // list shrank between the calls.
    details.formats.resize(count);
    // Clearing the count keeps the number of formats from passing for a number of present modes if
    // the next query fails without writing it.
    count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(device, surface, &count, nullptr);
    details.presentModes.resize(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(device, surface, &count, details.presentModes.data());
    details.presentModes.resize(count);
    return details;
}

Device::SwapchainSupportDetails Device::getSwapchainSupportDetails() const {
    return querySwapchainSupport(physicalDevice, surface->inner());
}

VkFormat Device::findSupportedFormat(const std::vector<VkFormat>& candidates, VkImageTiling tiling,
                                     VkFormatFeatureFlags wanted) const {
    // Candidates are tried in the caller's order, so the preferred format belongs first.
    for (VkFormat format : candidates) {
        VkFormatProperties formatProperties;
        vkGetPhysicalDeviceFormatProperties(physicalDevice, format, &formatProperties);
        VkFormatFeatureFlags offered;
        if (tiling == VK_IMAGE_TILING_LINEAR) offered = formatProperties.linearTilingFeatures;
        else if (tiling == VK_IMAGE_TILING_OPTIMAL) offered = formatProperties.optimalTilingFeatures;
        else continue;
        // All wanted bits must be present: wanting bits 0b11 where 0b01 is offered moves on to the
        // next format. With no wanted bits, the first candidate wins.
        if ((offered & wanted) == wanted) return format;
    }
    crash("Failed to find supported image format!");
}

VkFormat Device::findDepthStencilFormat() const {
    return findSupportedFormat({VK_FORMAT_D32_SFLOAT_S8_UINT, VK_FORMAT_D24_UNORM_S8_UINT},
                               VK_IMAGE_TILING_OPTIMAL, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT);
}

VkFormat Device::findDepthFormat() const {
    // The two depth-only formats come first; those with stencil serve as fallbacks, so callers
    // should check the returned format before choosing aspect flags.
    return findSupportedFormat({VK_FORMAT_D32_SFLOAT, VK_FORMAT_X8_D24_UNORM_PACK32, VK_FORMAT_D32_SFLOAT_S8_UINT,
                                VK_FORMAT_D24_UNORM_S8_UINT},
                               VK_IMAGE_TILING_OPTIMAL, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT);
}

void Device::waitIdle() const { vkDeviceWaitIdle(device); }

// Prints formats and present modes but leaves out the surface capabilities.
std::ostream& operator<<(std::ostream& stream, const Device::SwapchainSupportDetails& details) {
    stream << "SwapchainSupportDetails:\n  Surface formats:\n";
    for (const VkSurfaceFormatKHR& format : details.formats)
        stream << "    - format=" << formatName(format.format) << " colorSpace=" << colorSpaceName(format.colorSpace)
               << "\n";
    stream << "  Present modes:\n";
    for (VkPresentModeKHR mode : details.presentModes) stream << "    - " << presentModeName(mode) << "\n";
    return stream;
}

} // namespace Vk
