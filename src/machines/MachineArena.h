#pragma once
// Memory for machines and their components. The world steps its machines in
// the order they were made; from the general heap each lands wherever a
// hole was, so a step reaches a new page for nearly every object. An arena
// hands out pieces from large blocks in the order they are asked for, so
// that machines made one after another, each with its components, lie
// side by side in the order of the pass. A piece given back is kept for the
// next one of its size; blocks are never returned.
//
// The machines use one arena for the whole process (global), safe from any
// thread. Under AddressSanitizer they take the general heap instead, which
// the sanitizer watches (usesArena).
#include <cstddef>
#include <mutex>
#include <vector>

class MachineArena {
public:
    // Pieces are multiples of this, aligned to it.
    static constexpr size_t granule = 16;
    // Larger requests go to the general heap.
    static constexpr size_t largest = 4096;
    // The size of the blocks pieces are cut from.
    static constexpr size_t blockBytes = size_t(2) << 20;

    MachineArena();
    ~MachineArena();
    MachineArena(const MachineArena&) = delete;
    MachineArena& operator=(const MachineArena&) = delete;

    void* allocate(size_t bytes);
    // `bytes` as given to allocate.
    void deallocate(void* at, size_t bytes) noexcept;

    static MachineArena& global();
    static constexpr bool usesArena() {
#if defined(__SANITIZE_ADDRESS__)
        return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        return false;
#else
        return true;
#endif
#else
        return true;
#endif
    }
    // Through the global arena when usesArena, else the general heap.
    static void* allocateForMachine(size_t bytes);
    static void deallocateForMachine(void* at, size_t bytes) noexcept;

private:
    // The granules of a piece for a request of `bytes`.
    static size_t granulesOf(size_t bytes);

    struct FreePiece {
        FreePiece* next;
    };
    std::mutex lock;
    std::vector<void*> blocks;
    char* next = nullptr;
    char* end = nullptr;
    // Per size in granules, the pieces given back.
    FreePiece* freed[largest / granule + 1] = {};
};

// The allocator std::allocate_shared takes to put a machine in the arena.
template <typename T>
struct MachineAllocator {
    using value_type = T;
    MachineAllocator() = default;
    template <typename U>
    MachineAllocator(const MachineAllocator<U>&) {}
    T* allocate(size_t n) {
        static_assert(alignof(T) <= MachineArena::granule);
        return static_cast<T*>(MachineArena::allocateForMachine(n * sizeof(T)));
    }
    void deallocate(T* at, size_t n) noexcept { MachineArena::deallocateForMachine(at, n * sizeof(T)); }
    template <typename U>
    bool operator==(const MachineAllocator<U>&) const {
        return true;
    }
};
