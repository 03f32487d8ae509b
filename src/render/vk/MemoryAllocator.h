#pragma once
// Device memory for buffers and images: resources are placed in large
// blocks of one memory type (a device allows only a few thousand
// allocations), big ones get memory of their own. Host-visible blocks stay
// mapped for their whole life. Thread-safe; bytes are counted per heap.
#include <vulkan/vulkan.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Vk {

class MemoryAllocator {
public:
    // Buffers and linear images never share a block with optimal images, so
    // the device's buffer-image granularity never applies inside a block.
    enum class Tiling { Linear, Optimal };

    struct Block;
    struct Allocation {
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkDeviceSize offset = 0; // within memory
        VkDeviceSize size = 0;
        void* mapped = nullptr; // host address of offset, when the memory is host-visible
        uint32_t memoryType = 0;
        uint32_t heap = 0;
        Block* block = nullptr; // null for memory of its own
        explicit operator bool() const { return memory != VK_NULL_HANDLE; }
    };

    struct HeapUsage {
        VkDeviceSize blockBytes = 0;      // taken from the device
        VkDeviceSize allocationBytes = 0; // handed out to resources
        uint32_t blockCount = 0;          // device allocations
        uint32_t allocationCount = 0;
    };

    // The space of one block: free ranges by offset, first fit, merged again on release.
    class FreeList {
    public:
        explicit FreeList(VkDeviceSize capacity);
        // The offset of a new range, a multiple of the alignment (a power of two);
        // none when no free range holds it.
        std::optional<VkDeviceSize> allocate(VkDeviceSize size, VkDeviceSize alignment);
        // Gives back a range handed out by allocate; anything else ends the process.
        void release(VkDeviceSize offset, VkDeviceSize size);
        bool isEmpty() const;
        VkDeviceSize getFreeBytes() const;

    private:
        VkDeviceSize capacity;
        std::map<VkDeviceSize, VkDeviceSize> freeRanges; // offset -> size
    };

    // A block size of 0 chooses one per heap: 64 MiB, or an eighth of a heap smaller than 1 GiB.
    MemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device, VkDeviceSize blockSize = 0);
    // Frees every block; the resources must be gone.
    ~MemoryAllocator();
    MemoryAllocator(const MemoryAllocator&) = delete;
    MemoryAllocator& operator=(const MemoryAllocator&) = delete;

    // Memory of the first type that the requirements allow and that has every
    // required flag, aligned to the requirements and to minAlignment; none
    // when there is no such type or the device is out of memory.
    std::optional<Allocation> allocate(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags required,
                                       Tiling tiling, VkDeviceSize minAlignment = 1);
    // Memory of its own of that type.
    std::optional<Allocation> allocateDedicated(uint32_t memoryType, VkDeviceSize size);
    void free(Allocation& allocation);
    // Makes host writes to the range (relative to the allocation; VK_WHOLE_SIZE
    // for the rest of it) visible to the device; nothing for coherent memory.
    void flush(const Allocation& allocation, VkDeviceSize offset, VkDeviceSize size);

    HeapUsage getHeapUsage(uint32_t heap) const;
    VkDeviceSize getBlockSize(uint32_t heap) const;

    // The first memory type among the allowed bits that has every wanted flag.
    static std::optional<uint32_t> findMemoryType(const VkPhysicalDeviceMemoryProperties& properties,
                                                  uint32_t allowedTypeBits, VkMemoryPropertyFlags flags);
    // The range of memory to flush for bytes [offset, offset + size) of an
    // allocation placed at allocationOffset in memory of memorySize bytes:
    // widened to whole atoms of atomSize bytes, never beyond the memory.
    struct Range {
        VkDeviceSize offset;
        VkDeviceSize size;
        bool operator==(const Range&) const = default;
    };
    static Range flushRange(VkDeviceSize allocationOffset, VkDeviceSize allocationSize, VkDeviceSize offset,
                            VkDeviceSize size, VkDeviceSize atomSize, VkDeviceSize memorySize);

private:
    std::optional<Allocation> allocateMemory(uint32_t memoryType, VkDeviceSize size, void** mapped);
    void freeMemory(VkDeviceMemory memory, uint32_t memoryType, VkDeviceSize size, bool mapped);

    VkDevice device;
    VkPhysicalDeviceMemoryProperties properties{};
    VkDeviceSize atomSize = 1;
    std::vector<VkDeviceSize> blockSizes; // per heap
    mutable std::mutex lock;
    std::map<uint32_t, std::vector<std::unique_ptr<Block>>> pools; // memory type * 2 + tiling -> blocks
    std::vector<HeapUsage> heapUsage;
};

} // namespace Vk
