// A host array mirrored on the GPU: what each frame stages or uploads whole,
// the device copy read back equal to the mirror after every frame, growth of
// the device buffer, bounded memory, and an array past the device's storage
// range ending with the buffer message.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/Settings.h"
#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/Device.h"
#include "render/vk/MemoryAllocator.h"
#include "render/world/GPUMirroredArray.h"
#include "support/CrashCheck.h"
#include "support/client/FrameFixture.h"

namespace gpumirrored_array_test {

struct Light {
    float position[4];
    uint32_t words[4];
    friend bool operator==(const Light&, const Light&) = default;
};
static_assert(sizeof(Light) == 32);

Light lightOf(uint32_t i, uint32_t version = 0) {
    return {{float(i), float(version), -float(i), 0.5f}, {i, version, i ^ 0xABCD, 7}};
}

class GPUMirroredArrayTest : public testutil::FrameTest {
protected:
    // One frame that records the pending upload; then the device buffer's
    // first size() records as the GPU holds them.
    std::vector<Light> upload(GPUMirroredArray<Light>& array) {
        std::shared_ptr<Vk::Buffer> copy;
        const uint64_t count = array.size();
        EXPECT_TRUE(recordFrame([&](GraphicsContext& ctx) {
            array.getDescSet(ctx.cmdbuf());
            copy = copyToHost(ctx, ctx.cmdbuf(), *array.getDeviceBuffer(), count * sizeof(Light));
        }));
        std::vector<Light> read(count);
        if (copy) std::memcpy(read.data(), copy->hostdata(), count * sizeof(Light));
        return read;
    }
    std::vector<Light> mirrorOf(const GPUMirroredArray<Light>& array) {
        std::vector<Light> mirror;
        for (uint64_t i = 0; i < array.size(); ++i) mirror.push_back(array[i]);
        return mirror;
    }
};

TEST_F(GPUMirroredArrayTest, StagesChangedRecordsWithinAnEighthAndSwitchesToAWholeUpload) {
    GPUMirroredArray<Light> array(context->getDevice());
    EXPECT_EQ(array.getCapacity(), 16u);
    EXPECT_TRUE(array.isWholeUploadPending());
    for (uint32_t i = 0; i < 80; ++i) array.append(lightOf(i));
    EXPECT_EQ(array.getStagedCount(), 0u); // everything goes up whole at first
    EXPECT_EQ(upload(array), mirrorOf(array));
    EXPECT_FALSE(array.isWholeUploadPending());

    // The same record three times: staged once, uploaded with its last value.
    for (uint32_t version = 1; version <= 3; ++version) array.replace(5, lightOf(5, version));
    EXPECT_EQ(array.getStagedCount(), 1u);
    std::vector<Light> read = upload(array);
    EXPECT_EQ(read[5], lightOf(5, 3));
    EXPECT_EQ(read, mirrorOf(array));

    // 80 records: a record is staged while at most 80 / 8 = 10 are; the
    // twelfth distinct record of a frame turns it into a whole upload.
    for (uint32_t i = 0; i < 11; ++i) array.replace(i * 7, lightOf(i * 7, 4));
    EXPECT_EQ(array.getStagedCount(), 11u);
    EXPECT_FALSE(array.isWholeUploadPending());
    array.replace(79, lightOf(79, 4));
    EXPECT_TRUE(array.isWholeUploadPending());
    array.replace(3, lightOf(3, 5)); // and later ones go with it
    read = upload(array);
    EXPECT_EQ(read[79], lightOf(79, 4));
    EXPECT_EQ(read[3], lightOf(3, 5));
    EXPECT_EQ(read, mirrorOf(array));
    EXPECT_EQ(array.getStagedCount(), 0u);
    EXPECT_FALSE(array.isWholeUploadPending());
}

TEST_F(GPUMirroredArrayTest, WithValidationLayersMoreThan1024StagedRecordsMakeAWholeUpload) {
    ASSERT_TRUE(settings.validationLayers);
    GPUMirroredArray<Light> array(context->getDevice());
    array.resize(10000); // an eighth is 1250
    upload(array);
    for (uint32_t i = 0; i < 1025; ++i) array.replace(i, lightOf(i, 1));
    EXPECT_EQ(array.getStagedCount(), 1025u);
    EXPECT_FALSE(array.isWholeUploadPending());
    array.replace(5000, lightOf(5000, 1));
    EXPECT_TRUE(array.isWholeUploadPending());
    EXPECT_EQ(upload(array), mirrorOf(array));
}

TEST_F(GPUMirroredArrayTest, GrowingCopiesTheDeviceRecordsAcrossAndAppliesTheStagedOnes) {
    GPUMirroredArray<Light> array(context->getDevice());
    for (uint32_t i = 0; i < 16; ++i) array.append(lightOf(i));
    upload(array);
    EXPECT_EQ(array.getDeviceCapacity(), 16u);
    EXPECT_EQ(array.getDeviceBuffer()->getSize(), 16 * sizeof(Light));

    array.append(lightOf(16));
    EXPECT_EQ(array.getCapacity(), 32u);
    EXPECT_EQ(array.getStagedCount(), 1u); // 1 <= 17 / 8
    array.replace(2, lightOf(2, 9));
    std::vector<Light> read = upload(array);
    EXPECT_EQ(array.getDeviceCapacity(), 32u);
    EXPECT_EQ(array.getDeviceBuffer()->getSize(), 32 * sizeof(Light));
    EXPECT_EQ(read, mirrorOf(array));
    EXPECT_EQ(read[16], lightOf(16));
    EXPECT_EQ(read[2], lightOf(2, 9));

    // Capacity doubles up to 2^25 records, then grows by 2^24.
    array.reserve(1000);
    EXPECT_EQ(array.getCapacity(), 1024u);
}

TEST_F(GPUMirroredArrayTest, RandomChangesOverManyFramesKeepTheGpuCopyEqualAndMemoryBounded) {
    recordFrame([](GraphicsContext&) {});
    recordFrame([](GraphicsContext&) {});
    const VkDeviceSize idle = deviceBytes();
    {
        GPUMirroredArray<Light> array(context->getDevice());
        std::mt19937 random(7);
        std::vector<VkDeviceSize> usage;
        for (int frame = 0; frame < 14; ++frame) {
            // A few appends, some changes, now and then many (a whole upload) or a cut.
            const uint32_t appends = frame < 4 ? 40 : 3;
            for (uint32_t i = 0; i < appends; ++i) array.append(lightOf(uint32_t(array.size()), frame));
            const uint32_t changes = frame % 5 == 4 ? 60 : 4;
            for (uint32_t i = 0; i < changes; ++i) {
                uint64_t index = random() % array.size();
                array.replace(index, lightOf(uint32_t(index), 100 + frame));
            }
            if (frame == 8) array.resize(array.size() - 10);
            ASSERT_EQ(upload(array), mirrorOf(array)) << "frame " << frame;
            usage.push_back(deviceBytes());
        }
        // Past the growth, frames of small changes use no further memory.
        EXPECT_EQ(usage[12], usage[13]);
    }
    recordFrame([](GraphicsContext&) {});
    recordFrame([](GraphicsContext&) {});
    EXPECT_EQ(deviceBytes(), idle);
}

TEST_F(GPUMirroredArrayTest, AnArrayPastTheDevicesStorageRangeEndsWithTheBufferMessage) {
    const uint64_t records = context->getDevice()->getProperties().limits.maxStorageBufferRange / sizeof(Light) + 1;
    cwd.reset(); // where the death test's log is found
    testutil::expectCrash(
        [&] {
            GPUMirroredArray<Light> array(context->getDevice());
            array.resize(records);
            // Recorded only: a death test's child never submits.
            std::shared_ptr<Vk::CommandBuffer> commands = context->createAsyncCommandBuffer();
            commands->begin();
            array.getDescSet(*commands);
        },
        "Failed to create a buffer!");
}

TEST_F(GPUMirroredArrayTest, ReplacingPastTheLastRecordIsRefused) {
    cwd.reset(); // where the death test's log is found
    testutil::expectCrash(
        [&] {
            GPUMirroredArray<Light> array(context->getDevice());
            array.resize(4);
            array.replace(4, lightOf(4));
        },
        "Sanity check failed: GPUMirroredArray::replace(4) of 4 records");
}

} // namespace gpumirrored_array_test
