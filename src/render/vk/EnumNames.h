#pragma once
// The enumerant names of the installed Vulkan headers, for the log.
#include <vulkan/vulkan.h>

namespace Vk {
// "Unhandled VkFormat" for a value the headers do not name.
const char* formatName(VkFormat format);
// "Unhandled VkColorSpaceKHR" for a value the headers do not name.
const char* colorSpaceName(VkColorSpaceKHR colorSpace);
// "Unhandled VkPresentModeKHR" for a value the headers do not name.
const char* presentModeName(VkPresentModeKHR mode);
} // namespace Vk
