// Choosing the physical device and describing what a surface supports,
// over devices described by hand (no GPU needed).
#include <gtest/gtest.h>

#include <sstream>

#include "core/Log.h"
#include "render/vk/Device.h"
#include "render/vk/EnumNames.h"
#include "support/TestUtil.h"

namespace {

using Description = Vk::Device::PhysicalDeviceDescription;
using Family = Vk::Device::QueueFamilyDescription;

constexpr VkQueueFlags graphics = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT;
// A family that can compute and copy but not draw.
constexpr VkQueueFlags computeOnly = VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT;

// A device that can serve the window: one family that draws and presents.
Description suitable(const std::string& name, VkPhysicalDeviceType type) {
    Description device;
    device.name = name;
    device.type = type;
    device.apiVersion = VK_API_VERSION_1_1;
    device.maxComputeWorkGroupSizeX = 1024;
    device.queueFamilies = {{graphics, true}};
    // The swapchain extension is placed second, so a check that looks only at the first entry
    // would fail.
    device.extensions = {"VK_KHR_maintenance1", VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    device.surfaceFormatCount = 2;
    device.presentModeCount = 1;
    return device;
}

// The type gives 1000, 100, 10 or 1, and one family that both draws and presents adds 1. So a
// discrete GPU scores 1001 and a CPU 2, while a discrete GPU with separate families scores 1000. A
// missing requirement gives no score, whatever the type.
TEST(DeviceRankingTest, ScoresByTypeAndRefusesWhatCannotServeTheWindow) {
    struct Case {
        const char* what;
        // Alters one property of an otherwise suitable discrete GPU, so a changed score can be
        // traced to that property.
        std::function<void(Description&)> change;
        std::optional<int> score;
    };
    const Case cases[] = {
        {"discrete GPU", [](Description&) {}, 1001},
        {"integrated GPU", [](Description& d) { d.type = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU; }, 101},
        {"virtual GPU", [](Description& d) { d.type = VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU; }, 11},
        {"CPU", [](Description& d) { d.type = VK_PHYSICAL_DEVICE_TYPE_CPU; }, 2},
        {"other type", [](Description& d) { d.type = VK_PHYSICAL_DEVICE_TYPE_OTHER; }, std::nullopt},
        {"work groups of 64", [](Description& d) { d.maxComputeWorkGroupSizeX = 64; }, 1001},
        {"work groups of 63", [](Description& d) { d.maxComputeWorkGroupSizeX = 63; }, std::nullopt},
        {"Vulkan 1.3", [](Description& d) { d.apiVersion = VK_API_VERSION_1_3; }, 1001},
        {"Vulkan 1.0 only", [](Description& d) { d.apiVersion = VK_MAKE_API_VERSION(0, 1, 0, 290); }, std::nullopt},
        {"no swapchain extension", [](Description& d) { d.extensions = {"VK_KHR_maintenance1"}; }, std::nullopt},
        {"no surface format", [](Description& d) { d.surfaceFormatCount = 0; }, std::nullopt},
        {"no present mode", [](Description& d) { d.presentModeCount = 0; }, std::nullopt},
        {"no family presents", [](Description& d) { d.queueFamilies = {{graphics, false}}; }, std::nullopt},
        {"no family draws", [](Description& d) { d.queueFamilies = {{computeOnly, true}}; }, std::nullopt},
        {"drawing and presenting in separate families",
         [](Description& d) { d.queueFamilies = {{graphics, false}, {computeOnly, true}}; }, 1000},
    };
    for (const Case& c : cases) {
        // A new description for each case, so that changes do not add up.
        Description device = suitable("GPU", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU);
        c.change(device);
        EXPECT_EQ(Vk::Device::rankPhysicalDevice(device), c.score) << c.what;
    }
}

TEST(DeviceRankingTest, QueueFamiliesPreferOneFamilyThatDrawsAndPresents) {
    struct Case {
        const char* what;
        std::vector<Family> families;
        // Expected family indices. Inside the table below, the name graphics means the queue flags
        // defined at the top, not this field.
        std::optional<uint32_t> graphics, present;
    };
    // In the case with separate families, 0 and 2 draw while 1 and 3 present, so the last of each
    // kind gives 2 and 3. Where several families do both, the first one wins.
    const Case cases[] = {
        {"first family does both", {{graphics, true}, {graphics, true}}, 0, 0},
        {"a later family does both", {{graphics, false}, {computeOnly, true}, {graphics, true}}, 2, 2},
        // Without such a family the last family of each kind wins.
        {"separate families", {{graphics, false}, {computeOnly, true}, {graphics, false}, {computeOnly, true}}, 2, 3},
        {"nothing presents", {{graphics, false}}, 0, std::nullopt},
        {"no families", {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Vk::Device::QueueFamilies found = Vk::Device::findQueueFamilies(c.families);
        EXPECT_EQ(found.graphicsFamily, c.graphics) << c.what;
        EXPECT_EQ(found.presentFamily, c.present) << c.what;
        // The optionals are tested for having a value, so family index 0 counts as found.
        EXPECT_EQ(found.isComplete(), c.graphics && c.present) << c.what;
    }
}

TEST(DeviceRankingTest, PicksTheBestScoreAndTheFirstOnATie) {
    testutil::TempDir dir;
    // The log must be opened before the picks, since their ranking lines are read back from this
    // file afterwards.
    Log::init(dir.file("ranking.log"));
    Description cpu = suitable("lavapipe", VK_PHYSICAL_DEVICE_TYPE_CPU);
    Description integrated = suitable("Integrated", VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU);
    Description discreteA = suitable("Discrete A", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU);
    Description discreteB = suitable("Discrete B", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU);
    Description broken = suitable("Broken", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU);
    // Without the swapchain extension even a discrete GPU is refused.
    broken.extensions.clear();

    // The result is an index into the list passed in: here 1001 at index 2 beats 2 and 101.
    EXPECT_EQ(Vk::Device::pickPhysicalDevice({cpu, integrated, discreteA}), 2u);
    // Both discrete GPUs score 1001, and the earlier one, at index 1, is kept; a later device must
    // score higher to replace it.
    EXPECT_EQ(Vk::Device::pickPhysicalDevice({integrated, discreteA, discreteB}), 1u);
    // A refused device is passed over, so the CPU is chosen with a score of only 2. If no device
    // is suitable, or the list is empty, there is no index at all.
    EXPECT_EQ(Vk::Device::pickPhysicalDevice({broken, cpu}), 1u);
    EXPECT_EQ(Vk::Device::pickPhysicalDevice({broken}), std::nullopt);
    EXPECT_EQ(Vk::Device::pickPhysicalDevice({}), std::nullopt);

    std::string log = testutil::readFile(dir.file("ranking.log"));
    // Each line is looked for on its own in the combined log of all the picks, so neither their
    // order nor how often they appear is checked.
    for (const char* line : {"[INFO] Ranking physical devices...", "[INFO] lavapipe -> 2", "[INFO] Integrated -> 101",
                             "[INFO] Discrete A -> 1001", "[INFO] Using device 'Discrete A'",
                             "[INFO] Broken -> unsuitable", "[INFO] Using device 'lavapipe'"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    Log::init("");
}

TEST(DeviceRankingTest, SupportDetailsNameEveryValueTheHeadersDefine) {
    Vk::Device::SwapchainSupportDetails details;
    // The third format pair and the third present mode are numbers without a name in the headers.
    // They must print a fallback text instead of failing or being left out.
    details.formats = {{VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR},
                       {VK_FORMAT_ASTC_12x12_SFLOAT_BLOCK, VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT},
                       {static_cast<VkFormat>(185), static_cast<VkColorSpaceKHR>(7)}};
    details.presentModes = {VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_SHARED_CONTINUOUS_REFRESH_KHR,
                            static_cast<VkPresentModeKHR>(4)};
    std::ostringstream text;
    text << details;
    // The whole text is compared, so indentation, line breaks and the order of the entries are all
    // fixed by this test.
    EXPECT_EQ(text.str(),
              "SwapchainSupportDetails:\n"
              "  Surface formats:\n"
              "    - format=VK_FORMAT_B8G8R8A8_SRGB colorSpace=VK_COLOR_SPACE_SRGB_NONLINEAR_KHR\n"
              "    - format=VK_FORMAT_ASTC_12x12_SFLOAT_BLOCK colorSpace=VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT\n"
              "    - format=Unhandled VkFormat colorSpace=Unhandled VkColorSpaceKHR\n"
              "  Present modes:\n"
              "    - VK_PRESENT_MODE_MAILBOX_KHR\n"
              "    - VK_PRESENT_MODE_SHARED_CONTINUOUS_REFRESH_KHR\n"
              "    - Unhandled VkPresentModeKHR\n");

    // Names come from the values themselves, not from aliases.
    EXPECT_STREQ(Vk::formatName(VK_FORMAT_UNDEFINED), "VK_FORMAT_UNDEFINED");
    // The last core format, 184, marks the upper end of the range counted below.
    EXPECT_STREQ(Vk::formatName(VK_FORMAT_ASTC_12x12_SRGB_BLOCK), "VK_FORMAT_ASTC_12x12_SRGB_BLOCK");
    // This format and the next have values far above the core range, which the loop below does not
    // reach.
    EXPECT_STREQ(Vk::formatName(VK_FORMAT_G8B8G8R8_422_UNORM), "VK_FORMAT_G8B8G8R8_422_UNORM");
    EXPECT_STREQ(Vk::formatName(VK_FORMAT_PVRTC2_4BPP_SRGB_BLOCK_IMG), "VK_FORMAT_PVRTC2_4BPP_SRGB_BLOCK_IMG");
    EXPECT_STREQ(Vk::colorSpaceName(VK_COLOR_SPACE_DISPLAY_NATIVE_AMD), "VK_COLOR_SPACE_DISPLAY_NATIVE_AMD");
    EXPECT_STREQ(Vk::colorSpaceName(VK_COLOR_SPACE_DISPLAY_P3_LINEAR_EXT), "VK_COLOR_SPACE_DISPLAY_P3_LINEAR_EXT");
    EXPECT_STREQ(Vk::presentModeName(VK_PRESENT_MODE_FIFO_RELAXED_KHR), "VK_PRESENT_MODE_FIFO_RELAXED_KHR");
    int named = 0;
    // The name is turned into a std::string so that the texts are compared; comparing two char
    // pointers would compare addresses.
    for (int value = 0; value <= 184; ++value)
        named += std::string(Vk::formatName(static_cast<VkFormat>(value))) != "Unhandled VkFormat";
    // Values 0 to 184 are 185 formats, so a single one without a name fails the count.
    EXPECT_EQ(named, 185); // every core format
}

} // namespace
