#pragma once
// A growable array of plain records whose authoritative copy lives in host
// memory and is mirrored into a device-local storage buffer. Once a frame
// getDescSet records the upload of what changed: the changed records one by
// one through a staging vector while they stay within an eighth of the
// array, else the whole array in one copy. Render thread only. With a texel
// format the device buffer is also readable as a uniform texel buffer of that
// format (readers fetch those as vectors where storage reads are scalar).
#include <vulkan/vulkan.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/Log.h"
#include "core/Settings.h"
#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/BufferView.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/Device.h"
#include "render/world/HostVisibleVector.h"

template<typename T>
class GPUMirroredArray {
    static_assert(std::is_trivially_copyable_v<T>, "records are copied byte-wise");

public:
    // With validation layers on, a frame that has staged this many records
    // goes over to a whole upload.
    static constexpr uint64_t validationStagingLimit = 1024;

    explicit GPUMirroredArray(std::shared_ptr<Vk::Device> device, VkFormat texelFormat = VK_FORMAT_UNDEFINED,
                              uint32_t texelBytes = 0)
        : device(device), staging(device, VK_BUFFER_USAGE_TRANSFER_SRC_BIT), texelFormat(texelFormat),
          texelBytes(texelBytes) {
        descriptorSet = Vk::DescriptorSet::inOwnPool(device, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                                     GraphicsContext::arrayDescriptorSetLayout);
        reserve(16);
    }
    ~GPUMirroredArray() = default;
    GPUMirroredArray(const GPUMirroredArray&) = delete;
    GPUMirroredArray& operator=(const GPUMirroredArray&) = delete;

    // Room for n records: doubling up to 2^25, then steps of 2^24.
    void reserve(uint64_t n) {
        if (capacity >= n) return;
        uint64_t grown = std::max<uint64_t>(capacity, 1);
        while (grown < n) grown = grown < (uint64_t{1} << 25) ? grown * 2 : grown + (uint64_t{1} << 24);
        capacity = grown;
        mirror.reserve(capacity);
    }

    // Drops or adds trailing records (added ones all zero bytes); nothing is staged.
    void resize(uint64_t n) {
        reserve(n);
        mirror.resize(n, zeroRecord());
        count = n;
    }

    void append(const T& value) {
        reserve(count + 1);
        mirror.push_back(value);
        ++count;
        replace(count - 1, value);
    }

    // Writes record index (below size()) and schedules its upload.
    void replace(uint64_t index, const T& value) {
        if (index >= count) crash(formatString("Sanity check failed: GPUMirroredArray::replace($+) of $+ records", index, count));
        mirror[index] = value;
        if (fullUpload) return;
        if (auto staged = stagedSlot.find(index); staged != stagedSlot.end()) {
            staging[staged->second] = value;
            return;
        }
        if (settings.validationLayers && staging.size() > validationStagingLimit) {
            fullUpload = true;
            return;
        }
        if (staging.size() <= count / 8) {
            uint64_t slot = staging.size();
            stagedSlot[index] = slot;
            staging.push(value);
            copies.push_back(VkBufferCopy{slot * sizeof(T), index * sizeof(T), sizeof(T)});
            return;
        }
        fullUpload = true;
    }

    // For reading; a write through it is not uploaded.
    const T& operator[](uint64_t index) const { return mirror[index]; }
    uint64_t size() const { return count; }
    uint64_t getCapacity() const { return capacity; }
    uint64_t getDeviceCapacity() const { return deviceCapacity; }
    // What the next getDescSet uploads: the records staged one by one, or
    // the whole array.
    uint64_t getStagedCount() const { return staging.size(); }
    bool isWholeUploadPending() const { return fullUpload; }

    // Records the pending upload into cmd (the frame's command buffer,
    // before the commands that read the array) and returns the set that
    // binds the device buffer.
    Vk::DescriptorSet& getDescSet(Vk::CommandBuffer& cmd) {
        GraphicsContext& context = *GraphicsContext::instance;
        const VkPipelineStageFlags readers = VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_VERTEX_SHADER_BIT;
        const VkPipelineStageFlags users = VK_PIPELINE_STAGE_TRANSFER_BIT | readers;
        if (fullUpload) {
            fullUpload = false;
            if (deviceCapacity < capacity) {
                std::shared_ptr<Vk::Buffer> larger = makeDeviceBuffer(capacity);
                context.holdResource(std::move(deviceBuffer));
                context.holdResource(std::move(descriptorSet));
                if (texelSet) context.holdResource(std::move(texelSet));
                if (texelView) context.holdResource(std::move(texelView));
                deviceBuffer = std::move(larger);
                deviceCapacity = capacity;
                bindNewSet();
            }
            std::shared_ptr<Vk::Buffer> whole;
            if (count > 0) {
                whole = std::make_shared<Vk::Buffer>(device, count * sizeof(T), VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                                     Vk::Buffer::hostMemory);
                context.holdResource(whole);
                std::memcpy(whole->hostdata(), mirror.data(), count * sizeof(T));
            }
            if (whole) {
                cmd.barrier(*deviceBuffer, users, VK_ACCESS_TRANSFER_WRITE_BIT | VK_ACCESS_SHADER_READ_BIT,
                            VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT);
                cmd.copyBuffer(*whole, 0, *deviceBuffer, 0, count * sizeof(T));
                cmd.barrier(*deviceBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, readers,
                            VK_ACCESS_SHADER_READ_BIT);
            }
        } else if (!staging.empty()) {
            cmd.barrier(*deviceBuffer, users, VK_ACCESS_TRANSFER_WRITE_BIT | VK_ACCESS_SHADER_READ_BIT,
                        VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT);
            if (deviceCapacity < capacity) {
                std::shared_ptr<Vk::Buffer> larger = makeDeviceBuffer(capacity);
                cmd.copyBuffer(*deviceBuffer, 0, *larger, 0, deviceCapacity * sizeof(T));
                context.holdResource(std::move(deviceBuffer));
                context.holdResource(std::move(descriptorSet));
                if (texelSet) context.holdResource(std::move(texelSet));
                if (texelView) context.holdResource(std::move(texelView));
                deviceBuffer = std::move(larger);
                bindNewSet();
                deviceCapacity = capacity;
                cmd.barrier(*deviceBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                            VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT);
            }
            std::shared_ptr<Vk::Buffer> changed = staging.unpack();
            context.holdResource(changed);
            cmd.copyBuffer(*changed, *deviceBuffer, copies);
            cmd.barrier(*deviceBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, readers,
                        VK_ACCESS_SHADER_READ_BIT);
        }
        staging.clear();
        stagedSlot.clear();
        copies.clear();
        return *descriptorSet;
    }

    // The device buffer; null before the first upload.
    const std::shared_ptr<Vk::Buffer>& getDeviceBuffer() const { return deviceBuffer; }
    // The set that binds the device buffer as texels (GraphicsContext::texelDescriptorSetLayout),
    // as far as the device's texel count reaches; valid after getDescSet, with a texel format only.
    Vk::DescriptorSet& getTexelSet() { return *texelSet; }

private:
    static T zeroRecord() {
        T zero;
        std::memset(static_cast<void*>(&zero), 0, sizeof(T));
        return zero;
    }

    // A device buffer of that many records. Shaders bind the whole buffer, so
    // it never exceeds the device's storage-buffer range; an array past it
    // cannot grow, which ends the process as any refused buffer does.
    std::shared_ptr<Vk::Buffer> makeDeviceBuffer(uint64_t records) {
        const uint64_t range = device->getProperties().limits.maxStorageBufferRange;
        if (records > range / sizeof(T)) {
            if (count > range / sizeof(T)) crash("Failed to create a buffer!");
            records = range / sizeof(T);
            capacity = records;
        }
        const VkBufferUsageFlags texels = hasTexels() ? VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT : 0;
        return std::make_shared<Vk::Buffer>(device, records * sizeof(T),
                                            VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT |
                                                VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | texels,
                                            VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    }

    bool hasTexels() const { return texelFormat != VK_FORMAT_UNDEFINED; }

    // The sets of a new device buffer, each in a pool of its own: the frames
    // in flight still hold the sets of the buffers they were recorded with.
    void bindNewSet() {
        descriptorSet = Vk::DescriptorSet::inOwnPool(device, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                                     GraphicsContext::arrayDescriptorSetLayout);
        descriptorSet->setStorageBuffer(0, *deviceBuffer, 0, VK_WHOLE_SIZE);
        if (!hasTexels()) return;
        auto view = Vk::BufferView::wholeTexels(device, deviceBuffer, texelFormat, texelBytes);
        texelSet = Vk::DescriptorSet::inOwnPool(device, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER,
                                                GraphicsContext::texelDescriptorSetLayout);
        texelSet->setUniformTexelBuffer(0, *view);
        texelView = std::move(view);
    }

    uint64_t count = 0;
    uint64_t capacity = 0;
    uint64_t deviceCapacity = 0;
    std::shared_ptr<Vk::Device> device;
    HostVisibleVector<T> staging;
    std::shared_ptr<Vk::Buffer> deviceBuffer;
    std::shared_ptr<Vk::DescriptorSet> descriptorSet;
    VkFormat texelFormat;
    uint32_t texelBytes;
    std::shared_ptr<Vk::BufferView> texelView;
    std::shared_ptr<Vk::DescriptorSet> texelSet;
    std::vector<T> mirror;
    std::vector<VkBufferCopy> copies;
    bool fullUpload = true;
    std::unordered_map<uint64_t, uint64_t> stagedSlot;
};
