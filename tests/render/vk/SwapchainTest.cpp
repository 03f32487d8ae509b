// What a swapchain is created with, chosen from what the surface supports.
#include <gtest/gtest.h>

#include "render/vk/Swapchain.h"

namespace {

// The largest extent differs in width and height, so clamping one against the other's limit would
// show in the results.
VkSurfaceCapabilitiesKHR capabilities(VkExtent2D current, uint32_t minImages, uint32_t maxImages) {
    VkSurfaceCapabilitiesKHR caps{};
    caps.currentExtent = current;
    caps.minImageExtent = {16, 16};
    caps.maxImageExtent = {4096, 2048};
    caps.minImageCount = minImages;
    caps.maxImageCount = maxImages;
    caps.currentTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    return caps;
}

TEST(SwapchainPlanTest, SurfaceFormatPrefersSrgbBgra) {
    const VkSurfaceFormatKHR unorm{VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    const VkSurfaceFormatKHR srgb{VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    const VkSurfaceFormatKHR srgbOtherSpace{VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT};
    struct Case {
        std::vector<VkSurfaceFormatKHR> offered;
        VkSurfaceFormatKHR chosen;
    };
    // In the first row the preferred format is listed second, so taking whatever comes first would
    // fail.
    const Case cases[] = {
        {{unorm, srgb}, srgb},
        {{srgbOtherSpace, unorm}, srgbOtherSpace}, // only in the sRGB colour space counts; else the first
        {{unorm}, unorm},
    };
    for (const Case& c : cases) {
        VkSurfaceFormatKHR chosen = Vk::Swapchain::chooseSwapSurfaceFormat(c.offered);
        // Vulkan's structures have no equality operator, so the fields are compared one by one.
        EXPECT_EQ(chosen.format, c.chosen.format);
        EXPECT_EQ(chosen.colorSpace, c.chosen.colorSpace);
    }
}

TEST(SwapchainPlanTest, PresentModeIsMailboxWhenOfferedElseFifo) {
    // Mailbox is listed last here, so the choice cannot depend on the order offered. Below,
    // immediate mode is passed over for FIFO, the one mode Vulkan requires of surfaces that can
    // present.
    EXPECT_EQ(Vk::Swapchain::chooseSwapPresentMode({VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_MAILBOX_KHR}),
              VK_PRESENT_MODE_MAILBOX_KHR);
    EXPECT_EQ(Vk::Swapchain::chooseSwapPresentMode({VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_FIFO_KHR}),
              VK_PRESENT_MODE_FIFO_KHR);
}

TEST(SwapchainPlanTest, ExtentAndImageCount) {
    struct Case {
        const char* what;
        VkSurfaceCapabilitiesKHR caps;
        uint32_t width, height;
        VkExtent2D extent;
        uint32_t images;
    };
    // A current extent of 0xFFFFFFFF is Vulkan's sign that the swapchain decides the size. Only
    // then is the request used, clamped per side to the surface's limits: 5000 x 3000 becomes 4096
    // x 2048. The image count is the minimum plus one, cut at the maximum: 2 gives 3, but a
    // maximum of 2 keeps it at 2. A maximum of 0 means no limit, so 3 gives 4.
    const Case cases[] = {
        {"the surface's own extent", capabilities({800, 600}, 2, 8), 1600, 800, {800, 600}, 3},
        {"left open: the request", capabilities({0xFFFFFFFFu, 0xFFFFFFFFu}, 2, 8), 1600, 800, {1600, 800}, 3},
        {"left open: clamped above", capabilities({0xFFFFFFFFu, 0xFFFFFFFFu}, 2, 8), 5000, 3000, {4096, 2048}, 3},
        {"left open: clamped below", capabilities({0xFFFFFFFFu, 0xFFFFFFFFu}, 2, 8), 1, 2, {16, 16}, 3},
        {"no image maximum", capabilities({800, 600}, 3, 0), 800, 600, {800, 600}, 4},
        {"maximum below minimum + 1", capabilities({800, 600}, 2, 2), 800, 600, {800, 600}, 2},
    };
    for (const Case& c : cases) {
        Vk::Device::SwapchainSupportDetails support;
        support.capabilities = c.caps;
        support.formats = {{VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}};
        support.presentModes = {VK_PRESENT_MODE_FIFO_KHR};
        Vk::Device::QueueFamilies families;
        families.graphicsFamily = families.presentFamily = 0;
        Vk::Swapchain::Plan plan = Vk::Swapchain::plan(support, families, c.width, c.height);
        EXPECT_EQ(plan.extent.width, c.extent.width) << c.what;
        EXPECT_EQ(plan.extent.height, c.extent.height) << c.what;
        EXPECT_EQ(plan.imageCount, c.images) << c.what;
    }
}

TEST(SwapchainPlanTest, SeparatePresentFamilyShares) {
    Vk::Device::SwapchainSupportDetails support;
    support.capabilities = capabilities({800, 600}, 2, 0);
    // A rotation instead of the identity that the helper sets shows that the plan takes the
    // transform from the surface.
    support.capabilities.currentTransform = VK_SURFACE_TRANSFORM_ROTATE_90_BIT_KHR;
    support.formats = {{VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR}};
    support.presentModes = {VK_PRESENT_MODE_FIFO_KHR};
    Vk::Device::QueueFamilies families;
    families.graphicsFamily = 2;
    families.presentFamily = 0;
    Vk::Swapchain::Plan shared = Vk::Swapchain::plan(support, families, 800, 600);
    // Images used by two queue families need either ownership transfers or concurrent sharing, and
    // the plan chooses sharing. Vulkan then requires the distinct families to be listed.
    EXPECT_EQ(shared.sharingMode, VK_SHARING_MODE_CONCURRENT);
    EXPECT_EQ(shared.queueFamilies, (std::vector<uint32_t>{2, 0})); // graphics first
    EXPECT_EQ(shared.transform, VK_SURFACE_TRANSFORM_ROTATE_90_BIT_KHR);

    // With one family for both uses, exclusive mode is enough, and the list stays empty because
    // Vulkan ignores it in that mode.
    families.presentFamily = 2;
    Vk::Swapchain::Plan exclusive = Vk::Swapchain::plan(support, families, 800, 600);
    EXPECT_EQ(exclusive.sharingMode, VK_SHARING_MODE_EXCLUSIVE);
    EXPECT_TRUE(exclusive.queueFamilies.empty());
}

} // namespace
