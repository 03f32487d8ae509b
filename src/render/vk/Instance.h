#pragma once
// The Vulkan instance of the window, with the debug messenger that routes
// Vulkan's messages into the log.
#include <vulkan/vulkan.h>

#include <vector>

struct SDL_Window;

namespace Vk {

class Instance {
public:
    // Enables the validation layers when the setting validationLayers is on;
    // a failure ends the process.
    explicit Instance(SDL_Window* window);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    VkInstance inner() const { return instance; }
    // In the driver's enumeration order.
    std::vector<VkPhysicalDevice> getPhysicalDevices() const;

    static const std::vector<const char*> validationLayers;
    static PFN_vkCreateDebugUtilsMessengerEXT vkCreateDebugUtilsMessengerEXT;
    static PFN_vkDestroyDebugUtilsMessengerEXT vkDestroyDebugUtilsMessengerEXT;

    // The messenger's callback: logs the message at its severity; an error
    // ends the process. Always returns false.
    static VKAPI_ATTR VkBool32 VKAPI_CALL debugCallback(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                       VkDebugUtilsMessageTypeFlagsEXT type,
                                                       const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                       void* userData);

private:
    PFN_vkVoidFunction loadExtFunc(const char* name);
    void loadExtFuncs();

    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
};

} // namespace Vk
