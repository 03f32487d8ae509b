// Vulkan's messages in the log.
#include <gtest/gtest.h>

#include "core/Log.h"
#include "render/vk/Instance.h"
#include "support/TestUtil.h"

namespace {

// Calls the debug callback directly with hand-filled data, so no Vulkan instance or validation
// layer is needed. Everything but the structure type and the text stays zero or null, the user
// data pointer included, so the callback has to manage with those two fields.
VkBool32 send(VkDebugUtilsMessageSeverityFlagBitsEXT severity, VkDebugUtilsMessageTypeFlagsEXT type,
              const char* text) {
    VkDebugUtilsMessengerCallbackDataEXT data{};
    data.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CALLBACK_DATA_EXT;
    data.pMessage = text;
    return Vk::Instance::debugCallback(severity, type, &data, nullptr);
}

TEST(InstanceDebugCallbackTest, LogsAtTheMessagesSeverityWithItsKind) {
    testutil::TempDir dir;
    Log::init(dir.file("vulkan.log"));
    struct Case {
        VkDebugUtilsMessageSeverityFlagBitsEXT severity;
        VkDebugUtilsMessageTypeFlagsEXT type;
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_VERBOSE_BIT_EXT, VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT, "a",
         "[DEBUG] [Vulkan] [General] a"},
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT, VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT, "b",
         "[INFO] [Vulkan] [Validation] b"},
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT, VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT, "c",
         "[WARN] [Vulkan] [Performance] c"},
        // A combination of kinds has no label of its own.
        {VK_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT,
         VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT, "d",
         "[INFO] [Vulkan] [???] d"},
    };
    // Vulkan lets a debug callback return VK_TRUE to ask for the triggering call to be aborted, so
    // a logged message has to answer VK_FALSE.
    for (const Case& c : cases) EXPECT_EQ(send(c.severity, c.type, c.text), VK_FALSE);
    std::string log = testutil::readFile(dir.file("vulkan.log"));
    // The search is for a substring, so whatever the log puts before the severity does not matter,
    // but the order severity, source, kind, text does.
    for (const Case& c : cases) EXPECT_NE(log.find(c.line), std::string::npos) << c.line;
    Log::init("");
}

TEST(InstanceDebugCallbackTest, ErrorEndsTheProcess) {
    // An error stays out of the table above because its line carries a [CRASH] tag after the
    // severity, and because the call has to run inside the crash helper, which hands back the log.
    std::string log = testutil::crashLogOf([] {
        send(VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT, VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT,
             "Validation Error: [ VUID-example ] broken");
    });
    EXPECT_NE(log.find("[ERROR] [CRASH] [Vulkan] [Validation] Validation Error: [ VUID-example ] broken"),
              std::string::npos)
        << log;
}

} // namespace
