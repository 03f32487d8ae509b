/*
 * Cuts small pieces of memory from large blocks and keeps returned ones in a free list per size.
 * allocate tries the list first, then the current block, then a new block. deallocate must get the
 * same byte count, since that picks the list, or the general heap above 4096 bytes. One mutex
 * guards the lists, the blocks and the cutting position.
 */
#include "machines/MachineArena.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

MachineArena::MachineArena() = default;

MachineArena::~MachineArena() {
    for (void* block : blocks) std::free(block);
}

// Rounds up: 16 bytes take 1 granule, 17 take 2, and 4096 take 256, the last index of freed.
size_t MachineArena::granulesOf(size_t bytes) {
    // An empty request still takes a piece of its own.
    return bytes == 0 ? 1 : (bytes + granule - 1) / granule;
}

void* MachineArena::allocate(size_t bytes) {
    if (bytes > largest) return ::operator new(bytes);
    const size_t granules = granulesOf(bytes);
    std::lock_guard<std::mutex> guard(lock);
    if (FreePiece* piece = freed[granules]) {
        freed[granules] = piece->next;
        return piece;
    }
    size_t size = granules * granule;
    // Before the first block both pointers are null, so the difference is 0 and a block is taken.
    if (static_cast<size_t>(end - next) < size) {
        // Whole huge pages where the system offers them: a pass over the
        // machines then misses the translation cache less.
        void* block = std::aligned_alloc(blockBytes, blockBytes);
        if (!block) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        madvise(block, blockBytes, MADV_HUGEPAGE);
#endif
        blocks.push_back(block);
        next = static_cast<char*>(block);
        end = next + blockBytes;
    }
    void* piece = next;
    next += size;
    return piece;
}

void MachineArena::deallocate(void* at, size_t bytes) noexcept {
    if (!at) return;
    if (bytes > largest) {
        ::operator delete(at);
        return;
    }
    const size_t granules = granulesOf(bytes);
    std::lock_guard<std::mutex> guard(lock);
    // The link is stored in the returned piece itself; even one granule has room for it.
    auto* piece = static_cast<FreePiece*>(at);
    piece->next = freed[granules];
    freed[granules] = piece;
}

MachineArena& MachineArena::global() {
    // Never destroyed: machines may outlive static destruction order.
    static MachineArena* arena = new MachineArena;
    return *arena;
}

void* MachineArena::allocateForMachine(size_t bytes) {
    if constexpr (usesArena()) return global().allocate(bytes);
    return ::operator new(bytes);
}

void MachineArena::deallocateForMachine(void* at, size_t bytes) noexcept {
    if constexpr (usesArena()) global().deallocate(at, bytes);
    else ::operator delete(at, bytes);
}
