#pragma once
// A growable array of plain records kept directly in a mapped, host-visible
// Vulkan buffer: the host writes records in place, and once a frame the whole
// buffer is handed to the GPU (unpack) while the vector goes on in a fresh
// buffer of the same room. Render thread only.
#include <vulkan/vulkan.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "core/Log.h"
#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/Device.h"

template<typename T>
class HostVisibleVector {
    static_assert(std::is_trivially_copyable_v<T>, "records are copied byte-wise");

public:
    static constexpr uint64_t initialCapacity = 128;

    // The device of the graphics context.
    explicit HostVisibleVector(VkBufferUsageFlags usage)
        : HostVisibleVector(GraphicsContext::instance->getDevice(), usage) {}
    HostVisibleVector(std::shared_ptr<Vk::Device> device, VkBufferUsageFlags usage)
        : device(std::move(device)), usage(usage), capacity(initialCapacity) {
        buffer = makeBuffer(capacity);
    }
    HostVisibleVector(const HostVisibleVector&) = delete;
    HostVisibleVector& operator=(const HostVisibleVector&) = delete;

    void push(const T& value) {
        while (count >= capacity) grow();
        std::memcpy(static_cast<uint8_t*>(buffer->hostdata()) + count * sizeof(T), &value, sizeof(T));
        ++count;
    }

    // Twice the room in a new buffer holding the records so far. A buffer
    // that a shader reads as one storage buffer never outgrows the device's
    // storage-buffer range: past it the vector cannot grow, which ends the
    // process as any buffer the device refuses does.
    void grow() {
        uint64_t limit = maxElements();
        if (capacity >= limit) crash("Failed to create a buffer!");
        uint64_t grown = capacity > limit / 2 ? limit : capacity * 2;
        std::shared_ptr<Vk::Buffer> larger = makeBuffer(grown);
        std::memcpy(larger->hostdata(), buffer->hostdata(), count * sizeof(T));
        buffer = std::move(larger);
        capacity = grown;
    }

    // Unchecked: the caller keeps i below size().
    T& operator[](uint64_t i) { return data()[i]; }
    const T& operator[](uint64_t i) const { return data()[i]; }
    T* data() { return static_cast<T*>(buffer->hostdata()); }
    const T* data() const { return static_cast<const T*>(buffer->hostdata()); }

    uint64_t size() const { return count; }
    uint64_t getCapacity() const { return capacity; }
    bool empty() const { return count == 0; }
    void clear() { count = 0; }

    // Hands the filled buffer over, its records flushed for the device, and
    // goes on empty in a new buffer of the same room. The caller keeps the
    // buffer alive until the GPU is done with it (GraphicsContext::holdResource).
    std::shared_ptr<Vk::Buffer> unpack() {
        std::shared_ptr<Vk::Buffer> filled = std::move(buffer);
        buffer = makeBuffer(capacity);
        if (count > 0) filled->flush(0, count * sizeof(T));
        count = 0;
        return filled;
    }

    const std::shared_ptr<Vk::Buffer>& getBuffer() const { return buffer; }

private:
    uint64_t maxElements() const {
        uint64_t bytes = ~uint64_t{0};
        if (usage & VK_BUFFER_USAGE_STORAGE_BUFFER_BIT) bytes = device->getProperties().limits.maxStorageBufferRange;
        return bytes / sizeof(T);
    }
    std::shared_ptr<Vk::Buffer> makeBuffer(uint64_t elements) const {
        return std::make_shared<Vk::Buffer>(device, elements * sizeof(T), usage, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
    }

    std::shared_ptr<Vk::Device> device;
    std::shared_ptr<Vk::Buffer> buffer;
    VkBufferUsageFlags usage;
    uint64_t capacity;
    uint64_t count = 0;
};
