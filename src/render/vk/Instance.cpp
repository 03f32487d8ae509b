/*
 * Creates the Vulkan instance for a window together with a debug messenger, and lists the physical
 * devices. The constructor depends on its order: the instance comes first, then the two extension
 * functions, which are looked up through that instance, then the messenger, which needs both. From
 * then on Vulkan calls debugCallback, which writes to the log or ends the process. The function
 * pointers are static, so all Instance objects share them and each construction overwrites them.
 */
#include "render/vk/Instance.h"

#include "core/Log.h"
#include "core/Settings.h"
#include "core/Version.h"
#include "platform/Sdl.h"

namespace Vk {

const std::vector<const char*> Instance::validationLayers = {"VK_LAYER_KHRONOS_validation"};
PFN_vkCreateDebugUtilsMessengerEXT Instance::vkCreateDebugUtilsMessengerEXT = nullptr;
PFN_vkDestroyDebugUtilsMessengerEXT Instance::vkDestroyDebugUtilsMessengerEXT = nullptr;

Instance::Instance(SDL_Window* window) {
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "Kelmorvane";
    const Version& version = Version::ofThisBuild;
    // Packs the version as Vulkan expects: major from bit 22, minor from bit 12, patch below.
    // Version 1.2.3 becomes 4194304 + 8192 + 3 = 4202499. A patch above 4095 would run into the
    // minor bits.
    app.applicationVersion = (uint32_t{version.major} << 22) | (uint32_t{version.minor} << 12) | version.patch;
    app.pEngineName = "No Engine";
    app.engineVersion = 1u << 22;
    app.apiVersion = VK_API_VERSION_1_1;

    std::vector<const char*> extensions;
    if (!sdl::getVulkanInstanceExtensions(window, extensions)) crash("Failed to create the Vulkan instance!");
    // Requested whether or not validation is on, because the messenger below is created in both
    // cases.
    extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);

    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    if (settings.validationLayers) {
        Log::info("Enabling Vulkan validation layers.");
        info.enabledLayerCount = static_cast<uint32_t>(validationLayers.size());
        info.ppEnabledLayerNames = validationLayers.data();
    }
    if (vkCreateInstance(&info, nullptr, &instance) != VK_SUCCESS) crash("Failed to create the Vulkan instance!");

    loadExtFuncs();

    VkDebugUtilsMessengerCreateInfoEXT messengerInfo{};
    messengerInfo.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    messengerInfo.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_VERBOSE_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT |
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    messengerInfo.pfnUserCallback = debugCallback;
    // A failed lookup only logs a warning in loadExtFunc; the null test here is what turns a
    // missing create function into a fatal error instead of a call through null.
    if (!vkCreateDebugUtilsMessengerEXT ||
        vkCreateDebugUtilsMessengerEXT(instance, &messengerInfo, nullptr, &messenger) != VK_SUCCESS)
        crash("Failed to create the debug messenger!");
}

Instance::~Instance() {
    // The messenger belongs to the instance, so it has to be destroyed first.
    if (messenger != VK_NULL_HANDLE && vkDestroyDebugUtilsMessengerEXT)
        vkDestroyDebugUtilsMessengerEXT(instance, messenger, nullptr);
    vkDestroyInstance(instance, nullptr);
}

std::vector<VkPhysicalDevice> Instance::getPhysicalDevices() const {
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    // On this second call count goes in as the room available and comes out as the number written,
    // so the resize drops entries that were not filled.
    vkEnumeratePhysicalDevices(instance, &count, devices.data());
    devices.resize(count);
    return devices;
}

PFN_vkVoidFunction Instance::loadExtFunc(const char* name) {
    PFN_vkVoidFunction function = vkGetInstanceProcAddr(instance, name);
    if (!function) Log::warn(formatString("Failed to load extension function '$+'!", name));
    return function;
}

void Instance::loadExtFuncs() {
    vkCreateDebugUtilsMessengerEXT =
        reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(loadExtFunc("vkCreateDebugUtilsMessengerEXT"));
    vkDestroyDebugUtilsMessengerEXT =
        reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(loadExtFunc("vkDestroyDebugUtilsMessengerEXT"));
}

VKAPI_ATTR VkBool32 VKAPI_CALL Instance::debugCallback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                       VkDebugUtilsMessageTypeFlagsEXT type,
                                                       const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
    const char* label = "???";
    if (type == VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT) label = "General";
    else if (type == VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT) label = "Validation";
    else if (type == VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT) label = "Performance";
    std::string text = formatString("[Vulkan] [$+] $+", label, data && data->pMessage ? data->pMessage : "");
    switch (severity) {
    case VK_DEBUG_UTILS_MESSAGE_SEVERITY_VERBOSE_BIT_EXT: Log::debug(text); break;
    case VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT: Log::warn(text); break;
    case VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT: crash(text);
    default: Log::info(text); break;
    }
    // VK_FALSE lets the Vulkan call that raised the message go on; VK_TRUE would make it fail.
    return VK_FALSE;
}

} // namespace Vk
