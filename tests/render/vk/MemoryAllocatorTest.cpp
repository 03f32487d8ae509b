#include <gtest/gtest.h>

#include "render/vk/MemoryAllocator.h"

namespace {

TEST(MemoryAllocatorTest, FindsFirstAllowedTypeWithEveryFlag) {
    VkPhysicalDeviceMemoryProperties properties{};
    properties.memoryTypeCount = 4;
    properties.memoryTypes[0].propertyFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    properties.memoryTypes[1].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    properties.memoryTypes[2].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    properties.memoryTypes[3].propertyFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT |
                                              VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    const VkMemoryPropertyFlags hostCoherent =
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

    EXPECT_EQ(Vk::MemoryAllocator::findMemoryType(properties, 0xF, hostCoherent), 2u);
    EXPECT_EQ(Vk::MemoryAllocator::findMemoryType(properties, 0x8, hostCoherent), 3u); // type 2 not allowed
    EXPECT_EQ(Vk::MemoryAllocator::findMemoryType(properties, 0xF, 0), 0u);
    EXPECT_EQ(Vk::MemoryAllocator::findMemoryType(properties, 0x3, hostCoherent), std::nullopt);
    // Bits beyond the device's types are never chosen.
    EXPECT_EQ(Vk::MemoryAllocator::findMemoryType(properties, 0xF0, 0), std::nullopt);
}

} // namespace
