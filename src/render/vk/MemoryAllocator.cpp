/*
 * Carves resources out of large device memory blocks, one pool of blocks per memory type and
 * tiling. A request picks a memory type, then either gets a device allocation of its own or a
 * range from the FreeList of the first block with room, with a new block made when none has any.
 * Freeing takes the same path backwards and may return an emptied block to the device. One mutex
 * guards the pools, the blocks and the per-heap counters; allocateMemory and freeMemory don't take
 * it themselves and rely on their callers.
 */
#include "render/vk/MemoryAllocator.h"

#include <algorithm>

#include "core/Log.h"

namespace Vk {

// One device allocation shared by several resources. Allocations hold a raw pointer to it, so it
// lives behind a unique_ptr and keeps its address when the pool's vector grows. The allocations
// count tells free when the block has become empty.
struct MemoryAllocator::Block {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize size = 0;
    void* mapped = nullptr;
    uint32_t allocations = 0;
    FreeList space;
    explicit Block(VkDeviceSize size) : size(size), space(size) {}
};

namespace {

// Rounds up to the next multiple, leaving exact multiples alone: 100 with alignment 64 gives 163 /
// 64 * 64 = 128. The alignment must not be 0.
VkDeviceSize alignUp(VkDeviceSize value, VkDeviceSize alignment) { return (value + alignment - 1) / alignment * alignment; }

constexpr VkDeviceSize largeHeap = VkDeviceSize{1} << 30;
constexpr VkDeviceSize defaultBlockSize = VkDeviceSize{64} << 20;

} // namespace

MemoryAllocator::FreeList::FreeList(VkDeviceSize capacity) : capacity(capacity) {
    if (capacity > 0) freeRanges[0] = capacity;
}

// Takes the lowest range that still fits once its start is aligned, and puts the unused parts on
// both sides back as free ranges. With 100 to 256 free, a request for 64 bytes at alignment 64 is
// placed at 128 and leaves 100 to 128 and 192 to 256 free. A size of 0 counts as 1, so two live
// ranges never share an offset.
std::optional<VkDeviceSize> MemoryAllocator::FreeList::allocate(VkDeviceSize size, VkDeviceSize alignment) {
    size = std::max<VkDeviceSize>(size, 1);
    alignment = std::max<VkDeviceSize>(alignment, 1);
    for (auto it = freeRanges.begin(); it != freeRanges.end(); ++it) {
        VkDeviceSize start = it->first, end = it->first + it->second;
        VkDeviceSize placed = alignUp(start, alignment);
        // The first test has to come first: aligning can push the start past the end, and the
        // unsigned subtraction would then wrap to a huge size.
        if (placed > end || end - placed < size) continue;
        freeRanges.erase(it);
        if (placed > start) freeRanges[start] = placed - start;
        if (placed + size < end) freeRanges[placed + size] = end - (placed + size);
        return placed;
    }
    return std::nullopt;
}

// Merges the range with free neighbours that touch it, so that no two free ranges are ever
// adjacent. Releasing 128 to 192 between free ranges 100 to 128 and 192 to 256 first grows it to
// 100 to 192, then to 100 to 256. The size must be the one given to allocate, and 0 is again taken
// as 1.
void MemoryAllocator::FreeList::release(VkDeviceSize offset, VkDeviceSize size) {
    size = std::max<VkDeviceSize>(size, 1);
    if (offset > capacity || capacity - offset < size) crash("Sanity check failed: memory released outside its block");
    // The first free range at or after the offset. Only this one and the one before it can overlap
    // or touch the released range, so checking both is enough.
    auto next = freeRanges.lower_bound(offset);
    if (next != freeRanges.end() && next->first < offset + size)
        crash("Sanity check failed: memory released twice");
    if (next != freeRanges.begin()) {
        auto previous = std::prev(next);
        if (previous->first + previous->second > offset) crash("Sanity check failed: memory released twice");
        if (previous->first + previous->second == offset) {
            offset = previous->first;
            size += previous->second;
            freeRanges.erase(previous);
        }
    }
    // Merging with the previous range moved offset down and size up by the same amount, so offset
    // + size is still the end of the released range. Erasing from a map leaves the iterator next
    // valid.
    if (next != freeRanges.end() && next->first == offset + size) {
        size += next->second;
        freeRanges.erase(next);
    }
    freeRanges[offset] = size;
}

bool MemoryAllocator::FreeList::isEmpty() const {
    return freeRanges.size() == 1 && freeRanges.begin()->second == capacity;
}

// The sum over all ranges, which may be scattered: a request smaller than this can still fail.
VkDeviceSize MemoryAllocator::FreeList::getFreeBytes() const {
    VkDeviceSize total = 0;
    for (const auto& [offset, size] : freeRanges) total += size;
    return total;
}

MemoryAllocator::MemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device, VkDeviceSize blockSize)
    : device(device) {
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &properties);
    VkPhysicalDeviceProperties deviceProperties;
    vkGetPhysicalDeviceProperties(physicalDevice, &deviceProperties);
    atomSize = std::max<VkDeviceSize>(deviceProperties.limits.nonCoherentAtomSize, 1);
    heapUsage.resize(properties.memoryHeapCount);
    for (uint32_t heap = 0; heap < properties.memoryHeapCount; ++heap) {
        VkDeviceSize heapSize = properties.memoryHeaps[heap].size;
        VkDeviceSize size = blockSize;
        // A heap of 256 MiB, for example, gets blocks of 32 MiB. A block size passed in by the
        // caller is used for every heap instead.
        if (size == 0) size = heapSize >= largeHeap ? defaultBlockSize : alignUp(heapSize / 8, 32);
        blockSizes.push_back(std::max<VkDeviceSize>(size, 1));
    }
}

MemoryAllocator::~MemoryAllocator() {
    for (auto& [key, blocks] : pools) {
        // Dividing the pool key by 2 drops the tiling bit and gives the memory type back. Memory
        // from allocateDedicated is in no pool, so it has to be returned through free before this
        // point.
        for (auto& block : blocks) freeMemory(block->memory, key / 2, block->size, block->mapped != nullptr);
    }
}

// Gets memory from the device and maps all of it if it is host-visible. The counters change only
// after both steps succeed, so a failure leaves no trace. The size of the result stays 0;
// allocateDedicated fills it in, while allocate takes only the memory handle.
std::optional<MemoryAllocator::Allocation> MemoryAllocator::allocateMemory(uint32_t memoryType, VkDeviceSize size,
                                                                           void** mapped) {
    VkMemoryAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    info.allocationSize = size;
    info.memoryTypeIndex = memoryType;
    Allocation allocation;
    if (vkAllocateMemory(device, &info, nullptr, &allocation.memory) != VK_SUCCESS) return std::nullopt;
    *mapped = nullptr;
    if (properties.memoryTypes[memoryType].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) {
        if (vkMapMemory(device, allocation.memory, 0, VK_WHOLE_SIZE, 0, mapped) != VK_SUCCESS) {
            vkFreeMemory(device, allocation.memory, nullptr);
            return std::nullopt;
        }
    }
    uint32_t heap = properties.memoryTypes[memoryType].heapIndex;
    heapUsage[heap].blockBytes += size;
    heapUsage[heap].blockCount += 1;
    allocation.memoryType = memoryType;
    allocation.heap = heap;
    return allocation;
}

void MemoryAllocator::freeMemory(VkDeviceMemory memory, uint32_t memoryType, VkDeviceSize size, bool mapped) {
    if (mapped) vkUnmapMemory(device, memory);
    vkFreeMemory(device, memory, nullptr);
    uint32_t heap = properties.memoryTypes[memoryType].heapIndex;
    heapUsage[heap].blockBytes -= size;
    heapUsage[heap].blockCount -= 1;
}

std::optional<MemoryAllocator::Allocation> MemoryAllocator::allocate(const VkMemoryRequirements& requirements,
                                                                     VkMemoryPropertyFlags required, Tiling tiling,
                                                                     VkDeviceSize minAlignment) {
    std::optional<uint32_t> type = findMemoryType(properties, requirements.memoryTypeBits, required);
    if (!type) return std::nullopt;
    uint32_t heap = properties.memoryTypes[*type].heapIndex;
    VkDeviceSize size = std::max<VkDeviceSize>(requirements.size, 1);
    VkDeviceSize blockSize = blockSizes[heap];
    // Requests above half a block would waste much of it, so with 64 MiB blocks anything over 32
    // MiB gets its own memory. This must happen before the lock below is taken, since
    // allocateDedicated locks the same mutex and std::mutex can't be locked twice by one thread.
    if (size > blockSize / 2) return allocateDedicated(*type, size);

    VkDeviceSize alignment = std::max({requirements.alignment, minAlignment, VkDeviceSize{1}});
    // Flushing one resource never touches the atoms of another.
    if (!(properties.memoryTypes[*type].propertyFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT))
        alignment = std::max(alignment, atomSize);
    // Rounding the size as well keeps the end of the range on an atom boundary for non-coherent
    // memory. The rounded size is stored in the allocation, so free releases exactly what was
    // taken.
    size = alignUp(size, alignment);

    std::lock_guard<std::mutex> guard(lock);
    // Linear and optimal resources of one type get neighbouring keys: type 3 uses 6 and 7.
    std::vector<std::unique_ptr<Block>>& blocks = pools[*type * 2 + (tiling == Tiling::Optimal ? 1 : 0)];
    Block* chosen = nullptr;
    std::optional<VkDeviceSize> offset;
    for (auto& block : blocks) {
        offset = block->space.allocate(size, alignment);
        if (offset) {
            chosen = block.get();
            break;
        }
    }
    if (!chosen) {
        // A new block; when the device refuses, smaller ones that still hold the request.
        for (VkDeviceSize tried = blockSize; tried >= size && !chosen; tried /= 2) {
            void* mapped = nullptr;
            std::optional<Allocation> memory = allocateMemory(*type, tried, &mapped);
            if (!memory) continue;
            auto block = std::make_unique<Block>(tried);
            block->memory = memory->memory;
            block->mapped = mapped;
            chosen = block.get();
            blocks.push_back(std::move(block));
        }
        if (!chosen) return std::nullopt;
        // Can't fail: the block is unused, offset 0 suits any alignment, and the loop kept it at
        // least as large as the request.
        offset = chosen->space.allocate(size, alignment);
    }

    Allocation allocation;
    allocation.memory = chosen->memory;
    allocation.offset = *offset;
    allocation.size = size;
    allocation.mapped = chosen->mapped ? static_cast<char*>(chosen->mapped) + *offset : nullptr;
    allocation.memoryType = *type;
    allocation.heap = heap;
    allocation.block = chosen;
    chosen->allocations += 1;
    heapUsage[heap].allocationBytes += size;
    heapUsage[heap].allocationCount += 1;
    return allocation;
}

std::optional<MemoryAllocator::Allocation> MemoryAllocator::allocateDedicated(uint32_t memoryType, VkDeviceSize size) {
    if (memoryType >= properties.memoryTypeCount) return std::nullopt;
    std::lock_guard<std::mutex> guard(lock);
    void* mapped = nullptr;
    std::optional<Allocation> allocation = allocateMemory(memoryType, size, &mapped);
    if (!allocation) return std::nullopt;
    allocation->size = size;
    allocation->mapped = mapped;
    heapUsage[allocation->heap].allocationBytes += size;
    heapUsage[allocation->heap].allocationCount += 1;
    return allocation;
}

// Resets the caller's allocation at the end, so freeing the same object again does nothing. A copy
// isn't reset and must not be freed too.
void MemoryAllocator::free(Allocation& allocation) {
    if (!allocation) return;
    std::lock_guard<std::mutex> guard(lock);
    HeapUsage& usage = heapUsage[allocation.heap];
    usage.allocationBytes -= allocation.size;
    usage.allocationCount -= 1;
    if (!allocation.block) {
        freeMemory(allocation.memory, allocation.memoryType, allocation.size, allocation.mapped != nullptr);
    } else {
        Block* block = allocation.block;
        block->space.release(allocation.offset, allocation.size);
        block->allocations -= 1;
        if (block->allocations == 0) {
            // Keep one empty block per pool for the next request, free any other.
            for (auto& [key, blocks] : pools) {
                auto own = std::find_if(blocks.begin(), blocks.end(), [&](auto& b) { return b.get() == block; });
                if (own == blocks.end()) continue;
                // The spare block spares a resource that is repeatedly created and destroyed a
                // device allocation each time. A block doesn't know its pool, hence the search
                // through all of them.
                bool anotherEmpty = std::any_of(blocks.begin(), blocks.end(),
                                                [&](auto& b) { return b.get() != block && b->allocations == 0; });
                if (anotherEmpty) {
                    freeMemory(block->memory, key / 2, block->size, block->mapped != nullptr);
                    blocks.erase(own);
                }
                break;
            }
        }
    }
    allocation = Allocation{};
}

// Vulkan flushes only mapped memory, so for non-coherent types the allocation must be
// host-visible. The offset passed on is relative to the whole device memory, not to the
// allocation.
void MemoryAllocator::flush(const Allocation& allocation, VkDeviceSize offset, VkDeviceSize size) {
    if (!allocation) return;
    if (properties.memoryTypes[allocation.memoryType].propertyFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) return;
    VkDeviceSize memorySize = allocation.block ? allocation.block->size : allocation.size;
    Range range = flushRange(allocation.offset, allocation.size, offset, size, atomSize, memorySize);
    VkMappedMemoryRange mapped{};
    mapped.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
    mapped.memory = allocation.memory;
    mapped.offset = range.offset;
    mapped.size = range.size;
    vkFlushMappedMemoryRanges(device, 1, &mapped);
}

// For an allocation of 256 bytes at 256 and atoms of 64, flushing 10 bytes from offset 70 covers
// 326 to 336, widened to 320 to 384: offset 320, size 64. Offset and size are first cut to the
// allocation, by subtraction so that a huge size can't overflow.
MemoryAllocator::Range MemoryAllocator::flushRange(VkDeviceSize allocationOffset, VkDeviceSize allocationSize,
                                                   VkDeviceSize offset, VkDeviceSize size, VkDeviceSize atomSize,
                                                   VkDeviceSize memorySize) {
    offset = std::min(offset, allocationSize);
    if (size == VK_WHOLE_SIZE || size > allocationSize - offset) size = allocationSize - offset;
    VkDeviceSize start = (allocationOffset + offset) / atomSize * atomSize;
    VkDeviceSize end = alignUp(allocationOffset + offset + size, atomSize);
    // The last atom of the memory may be short.
    end = std::min(end, memorySize);
    return {start, end - start};
}

MemoryAllocator::HeapUsage MemoryAllocator::getHeapUsage(uint32_t heap) const {
    std::lock_guard<std::mutex> guard(lock);
    return heap < heapUsage.size() ? heapUsage[heap] : HeapUsage{};
}

// Needs no lock, as the block sizes don't change after construction.
VkDeviceSize MemoryAllocator::getBlockSize(uint32_t heap) const { return heap < blockSizes.size() ? blockSizes[heap] : 0; }

std::optional<uint32_t> MemoryAllocator::findMemoryType(const VkPhysicalDeviceMemoryProperties& properties,
                                                        uint32_t allowedTypeBits, VkMemoryPropertyFlags flags) {
    for (uint32_t i = 0; i < properties.memoryTypeCount; ++i) {
        // A type may have more flags than wanted, but not fewer. With allowed bits 0110, type 0 is
        // passed over even if its flags fit, and type 2 is taken when type 1 lacks one.
        if ((allowedTypeBits & (1u << i)) && (properties.memoryTypes[i].propertyFlags & flags) == flags) return i;
    }
    return std::nullopt;
}

} // namespace Vk
