// Records written in place into mapped memory: growth keeps them, unpack
// hands the filled buffer over and starts afresh, the allocator counts every
// buffer, and a storage buffer never outgrows the device's range.
#include <gtest/gtest.h>

#include <cstring>

#include "render/vk/Buffer.h"
#include "render/vk/Device.h"
#include "render/vk/MemoryAllocator.h"
#include "render/world/HostVisibleVector.h"
#include "support/CrashCheck.h"
#include "support/client/GraphicsFixture.h"

namespace host_visible_vector_test {

struct Record {
    uint32_t index;
    uint32_t payload[3];
};

Record recordOf(uint32_t i) { return {i, {i * 3, ~i, 0x5A5A0000u + i}}; }

bool isRecordOf(const Record& record, uint32_t i) {
    const Record expected = recordOf(i);
    return std::memcmp(&record, &expected, sizeof(Record)) == 0;
}

class HostVisibleVectorTest : public testutil::DeviceTest {
protected:
    uint32_t allocations() const {
        uint32_t count = 0;
        for (uint32_t heap = 0; heap < device->getNumMemoryHeaps(); ++heap)
            count += device->getAllocator().getHeapUsage(heap).allocationCount;
        return count;
    }
};

TEST_F(HostVisibleVectorTest, GrowingKeepsTheRecordsAndUnpackHandsTheFilledBufferOver) {
    const uint32_t before = allocations();
    {
        HostVisibleVector<Record> vector(device, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
        EXPECT_EQ(vector.getCapacity(), 128u);
        EXPECT_TRUE(vector.empty());
        EXPECT_EQ(vector.getBuffer()->getSize(), 128 * sizeof(Record));
        for (uint32_t i = 0; i < 128; ++i) vector.push(recordOf(i));
        const Vk::Buffer* full = vector.getBuffer().get();
        vector.push(recordOf(128));
        EXPECT_EQ(vector.getCapacity(), 256u);
        EXPECT_NE(vector.getBuffer().get(), full);
        EXPECT_EQ(vector.getBuffer()->getSize(), 256 * sizeof(Record));
        ASSERT_EQ(vector.size(), 129u);
        for (uint32_t i = 0; i < 129; ++i) EXPECT_TRUE(isRecordOf(vector[i], i)) << i;
        EXPECT_EQ(allocations(), before + 1); // the 128-record buffer is gone

        std::shared_ptr<Vk::Buffer> handed = vector.unpack();
        EXPECT_EQ(handed->getSize(), 256 * sizeof(Record));
        EXPECT_EQ(vector.size(), 0u);
        EXPECT_EQ(vector.getCapacity(), 256u);
        EXPECT_NE(vector.getBuffer(), handed);
        const auto* records = static_cast<const Record*>(handed->hostdata());
        for (uint32_t i = 0; i < 129; ++i) EXPECT_TRUE(isRecordOf(records[i], i)) << i;
        EXPECT_EQ(allocations(), before + 2);

        // Writing on does not touch the handed-over records.
        vector.push(recordOf(1000));
        EXPECT_EQ(records[0].index, 0u);
        EXPECT_EQ(vector[0].index, 1000u);
        vector.clear();
        EXPECT_TRUE(vector.empty());
        EXPECT_EQ(vector.getCapacity(), 256u);
        handed.reset();
        EXPECT_EQ(allocations(), before + 1);
    }
    EXPECT_EQ(allocations(), before);
}

TEST_F(HostVisibleVectorTest, AStorageBufferCannotGrowPastTheDevicesRange) {
    // Records of 1 MiB: 128 fill the 128 MiB range every device offers at least.
    struct Huge {
        uint8_t bytes[1 << 20];
    };
    const uint64_t range = device->getProperties().limits.maxStorageBufferRange;
    if (range / sizeof(Huge) != 128) GTEST_SKIP() << "this device's storage-buffer range is " << range;
    testutil::expectCrash(
        [&] {
            HostVisibleVector<Huge> vector(device, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
            auto record = std::make_unique<Huge>();
            for (int i = 0; i < 129; ++i) vector.push(*record);
        },
        "Failed to create a buffer!");
}

} // namespace host_visible_vector_test
