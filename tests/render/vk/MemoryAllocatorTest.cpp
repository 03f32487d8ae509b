/*
 * Checks the Vulkan memory allocator in two layers. The arithmetic comes first and needs no
 * device: choosing a memory type, placing ranges in a free list and widening flush ranges to whole
 * atoms. The device tests then build an allocator with 1 MiB blocks, write through the mapped
 * pointers and compare the per-heap usage counters with the blocks they expect. Allocations are
 * handed back before the final counters are read, since those show whether empty blocks were
 * released.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>

#include "render/vk/Device.h"
#include "render/vk/MemoryAllocator.h"
#include "support/client/GraphicsFixture.h"

namespace {

using Allocator = Vk::MemoryAllocator;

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

    // Types 2 and 3 both have the two flags, and the lower index wins. Extra flags, such as the
    // cached bit of type 3, do not rule a type out.
    EXPECT_EQ(Allocator::findMemoryType(properties, 0xF, hostCoherent), 2u);
    EXPECT_EQ(Allocator::findMemoryType(properties, 0x8, hostCoherent), 3u); // type 2 not allowed
    EXPECT_EQ(Allocator::findMemoryType(properties, 0xF, 0), 0u);
    // The mask 0x3 allows types 0 and 1. Type 1 is host visible but not coherent, and a partial
    // match does not count.
    EXPECT_EQ(Allocator::findMemoryType(properties, 0x3, hostCoherent), std::nullopt);
    // Bits beyond the device's types are never chosen.
    EXPECT_EQ(Allocator::findMemoryType(properties, 0xF0, 0), std::nullopt);
}

TEST(MemoryAllocatorTest, FreeListPlacesAlignedFirstFitAndMergesOnRelease) {
    Allocator::FreeList space(1024);
    EXPECT_EQ(space.allocate(100, 1), 0u);
    EXPECT_EQ(space.allocate(100, 64), 128u); // the gap 100..128 stays free
    EXPECT_EQ(space.allocate(28, 4), 100u);   // and is used by a range that fits it
    // The three ranges now fill 0..228 without a gap, which leaves 1024 - 228 = 796 bytes, so 800
    // cannot fit.
    EXPECT_EQ(space.allocate(800, 1), std::nullopt);
    EXPECT_EQ(space.allocate(796, 1), 228u); // exactly the rest
    EXPECT_EQ(space.getFreeBytes(), 0u);
    EXPECT_EQ(space.allocate(1, 1), std::nullopt);

    space.release(128, 100);
    space.release(0, 100);
    EXPECT_EQ(space.allocate(128, 1), std::nullopt); // two holes of 100, not merged across 100..128
    // This range touches both holes, 0..100 and 128..228, so the release has to merge with the
    // neighbour on each side. Merging with just one would leave no hole of 228 for the next
    // request.
    space.release(100, 28);
    EXPECT_EQ(space.allocate(228, 1), 0u); // now one hole of 228
    space.release(0, 228);
    space.release(228, 796);
    EXPECT_TRUE(space.isEmpty());
    // Offset 0 meets any alignment, so this succeeds only if the releases have joined back into a
    // single range of 1024.
    EXPECT_EQ(space.allocate(1024, 1024), 0u);
}

TEST(MemoryAllocatorDeathTest, FreeListRefusesARangeReleasedTwice) {
    std::string log = testutil::crashLogOf([] {
        Allocator::FreeList space(256);
        space.allocate(64, 1);
        space.allocate(64, 1);
        space.release(0, 64);
        // The range 32..96 is half free already and half still allocated. A partial overlap with
        // free space has to be caught, not just a release that repeats the same offset and size.
        space.release(32, 64);
    });
    EXPECT_NE(log.find("[CRASH] Sanity check failed: memory released twice"), std::string::npos) << log;
}

TEST(MemoryAllocatorTest, FlushRangesCoverWholeAtomsWithinTheMemory) {
    struct Case {
        VkDeviceSize allocationOffset, allocationSize, offset, size, atom, memorySize;
        Allocator::Range range;
    };
    // The start is rounded down and the end up to a multiple of the atom, then the end is cut at
    // the memory's size. In the first row 100..150 becomes 64..192, which is offset 64 and size
    // 128. In the fifth, 130..230 is first cut to the allocation's end at 150, and 130..150 then
    // widens to 128..192.
    const Case cases[] = {
        {100, 50, 0, VK_WHOLE_SIZE, 64, 1000, {64, 128}},  // widened both ways
        {128, 64, 0, 64, 64, 1000, {128, 64}},             // already whole atoms
        {128, 64, 10, 4, 64, 1000, {128, 64}},             // a few bytes inside one atom
        {960, 40, 0, VK_WHOLE_SIZE, 64, 1000, {960, 40}},  // the memory's last, short atom
        {100, 50, 30, 100, 64, 1000, {128, 64}},           // a size beyond the allocation stops at its end
        {100, 50, 0, VK_WHOLE_SIZE, 1, 1000, {100, 50}},   // coherent-sized atoms
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Allocator::flushRange(c.allocationOffset, c.allocationSize, c.offset, c.size, c.atom,
                                        c.memorySize),
                  c.range)
            << c.allocationOffset << " " << c.offset;
    }
}

class MemoryAllocatorDeviceTest : public testutil::DeviceTest {
protected:
    static constexpr VkDeviceSize blockSize = 1 << 20;
    VkMemoryRequirements requirements(VkDeviceSize size, VkDeviceSize alignment) const {
        // Sets one bit for each memory type the device has, for example 0xF for four types, so
        // that the property flags alone decide which type is chosen.
        return {size, alignment, (1u << device->getMemoryProperties().memoryTypeCount) - 1};
    }
    const VkMemoryPropertyFlags hostVisible =
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
};

TEST_F(MemoryAllocatorDeviceTest, SmallAllocationsShareBlocksWithoutOverlapping) {
    Allocator allocator(device->getPhysicalDevice(), device->inner(), blockSize);
    std::vector<Allocator::Allocation> allocations;
    uint32_t heap = 0;
    for (int i = 0; i < 200; ++i) {
        VkDeviceSize alignment = VkDeviceSize{1} << (i % 9); // 1 to 256
        // The last argument is a lower bound on the alignment: the check below expects offsets to
        // be multiples of 16 even where the request asks for 1, 2, 4 or 8.
        auto allocation = allocator.allocate(requirements(1000 + i, alignment), hostVisible,
                                             i % 2 ? Allocator::Tiling::Linear : Allocator::Tiling::Optimal, 16);
        ASSERT_TRUE(allocation);
        EXPECT_EQ(allocation->offset % std::max<VkDeviceSize>(alignment, 16), 0u);
        ASSERT_NE(allocation->mapped, nullptr);
        // Fills the whole allocation with its own index. Indices stay below 200 and fit in a byte,
        // so each allocation has a distinct pattern and an overlap shows up when all are read back
        // after the loop.
        std::memset(allocation->mapped, i, 1000 + i);
        heap = allocation->heap;
        allocations.push_back(*allocation);
    }
    // Every allocation still holds its own bytes: none overlaps another.
    for (int i = 0; i < 200; ++i) {
        const auto* bytes = static_cast<const unsigned char*>(allocations[i].mapped);
        for (int j = 0; j < 1000 + i; ++j) ASSERT_EQ(bytes[j], static_cast<unsigned char>(i)) << i;
    }
    // 200 KiB in two pools (linear and optimal): one block each, not 200 device allocations.
    Allocator::HeapUsage usage = allocator.getHeapUsage(heap);
    EXPECT_EQ(usage.blockCount, 2u);
    EXPECT_EQ(usage.blockBytes, 2 * blockSize);
    EXPECT_EQ(usage.allocationCount, 200u);
    // Counts the distinct memory handles, which checks the block counter against what the
    // allocations really point to.
    std::set<VkDeviceMemory> memories;
    for (const auto& allocation : allocations) memories.insert(allocation.memory);
    EXPECT_EQ(memories.size(), 2u);

    for (auto& allocation : allocations) allocator.free(allocation);
    usage = allocator.getHeapUsage(heap);
    EXPECT_EQ(usage.allocationCount, 0u);
    EXPECT_EQ(usage.allocationBytes, 0u);
}

TEST_F(MemoryAllocatorDeviceTest, LargeRequestsGetMemoryOfTheirOwnAndEmptyBlocksGoBack) {
    Allocator allocator(device->getPhysicalDevice(), device->inner(), blockSize);
    // One byte more than half a block is enough to get separate memory. A null block marks such an
    // allocation, and its offset is 0 because nothing shares the memory.
    auto large = allocator.allocate(requirements(blockSize / 2 + 1, 256), hostVisible, Allocator::Tiling::Linear);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->block, nullptr);
    EXPECT_EQ(large->offset, 0u);
    uint32_t heap = large->heap;
    // Separate memory is counted at its requested size, not rounded up to a whole block.
    EXPECT_EQ(allocator.getHeapUsage(heap).blockBytes, blockSize / 2 + 1);

    // Fill one block, then spill into a second.
    std::vector<Allocator::Allocation> quarters;
    for (int i = 0; i < 5; ++i) {
        auto quarter = allocator.allocate(requirements(blockSize / 4, 1), hostVisible, Allocator::Tiling::Linear);
        ASSERT_TRUE(quarter);
        quarters.push_back(*quarter);
    }
    // Four quarters with alignment 1 fill a block exactly and the fifth opens another. With the
    // separate allocation, which counts as a block too, that makes three.
    EXPECT_EQ(allocator.getHeapUsage(heap).blockCount, 3u);
    EXPECT_NE(quarters[4].memory, quarters[0].memory);

    allocator.free(*large);
    EXPECT_EQ(allocator.getHeapUsage(heap).blockCount, 2u);
    // Emptying both blocks keeps one for the next request and gives the other back.
    for (auto& quarter : quarters) allocator.free(quarter);
    Allocator::HeapUsage usage = allocator.getHeapUsage(heap);
    EXPECT_EQ(usage.blockCount, 1u);
    EXPECT_EQ(usage.blockBytes, blockSize);
    EXPECT_EQ(usage.allocationBytes, 0u);
}

TEST_F(MemoryAllocatorDeviceTest, RequestsWithoutAMatchingTypeFail) {
    Allocator allocator(device->getPhysicalDevice(), device->inner(), blockSize);
    // The zero is the mask of allowed types, so no type can match whatever its flags are.
    EXPECT_FALSE(allocator.allocate({256, 16, 0}, hostVisible, Allocator::Tiling::Linear));
    // Valid type indices end at the count minus one, so the count itself is the first index out of
    // range.
    EXPECT_FALSE(allocator.allocateDedicated(device->getMemoryProperties().memoryTypeCount, 256));
}

// Also run under ThreadSanitizer.
class MemoryAllocatorThreadsTest : public MemoryAllocatorDeviceTest {};

TEST_F(MemoryAllocatorThreadsTest, ThreadsAllocateAndFreeAtOnce) {
    Allocator allocator(device->getPhysicalDevice(), device->inner(), blockSize);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop changes it while the threads are
        // running. The allocator is shared by reference, which is the point of the test.
        threads.emplace_back([&, t] {
            std::vector<Allocator::Allocation> held;
            for (int i = 0; i < 300; ++i) {
                auto allocation = allocator.allocate(requirements(512 + 64 * t, 64), hostVisible,
                                                     Allocator::Tiling::Linear);
                if (!allocation) {
                    ADD_FAILURE() << "out of memory";
                    // Carrying on after a failure lets the thread reach the loop that frees what
                    // it still holds.
                    continue;
                }
                // The smallest request, that of thread 0, is exactly 512 bytes, so this write fits
                // for every thread.
                std::memset(allocation->mapped, t, 512);
                held.push_back(*allocation);
                // Freeing the oldest allocation on every third round mixes releases with the other
                // threads' requests. Without failures, each thread still holds 200 of its 300 at
                // the end.
                if (i % 3 == 2) {
                    allocator.free(held.front());
                    held.erase(held.begin());
                }
            }
            for (auto& allocation : held) {
                if (static_cast<unsigned char*>(allocation.mapped)[511] != t) ADD_FAILURE() << "overwritten";
                allocator.free(allocation);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (uint32_t heap = 0; heap < device->getNumMemoryHeaps(); ++heap) {
        EXPECT_EQ(allocator.getHeapUsage(heap).allocationCount, 0u);
        // One empty block may be kept for the next request, and a heap that was never used has
        // none, hence at most one.
        EXPECT_LE(allocator.getHeapUsage(heap).blockCount, 1u);
    }
}

} // namespace
