/*
 * Maps Vulkan enum values to printable names through switches whose cases come from list macros.
 */
#include "render/vk/EnumNames.h"

#include "render/vk/EnumNames.inc"

// The # operator quotes the enumerant as written, so the result is a string literal that callers
// must not free.
#define KELMORVANE_NAME_CASE(name) \
    case name: return #name;

namespace Vk {

const char* formatName(VkFormat format) {
    switch (format) {
        KELMORVANE_VK_FORMATS(KELMORVANE_NAME_CASE)
    default: return "Unhandled VkFormat";
    }
}

const char* colorSpaceName(VkColorSpaceKHR colorSpace) {
    switch (colorSpace) {
        KELMORVANE_VK_COLOR_SPACES(KELMORVANE_NAME_CASE)
    default: return "Unhandled VkColorSpaceKHR";
    }
}

const char* presentModeName(VkPresentModeKHR mode) {
    switch (mode) {
        KELMORVANE_VK_PRESENT_MODES(KELMORVANE_NAME_CASE)
    default: return "Unhandled VkPresentModeKHR";
    }
}

} // namespace Vk
