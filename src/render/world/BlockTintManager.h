#pragma once
// The tints of single block positions for one frame: the block selector sets
// them while the frame is built, and at its end the terrain stage takes them
// as two texel buffers (the tint records as RGBA32UI texels at binding 0, the
// tables' slots as R32UI texels at binding 1) and the manager starts again
// empty. The records are found
// through a hash trie of 256-slot tables: a slot is 0 (no tint), a record
// index with bit 31 set, or the index of a deeper table; the slot of a
// position in a table at depth d (the root, table 0, has depth 1) is the low
// 8 bits of posHash(position, d - 1). Coordinates are taken modulo 8192.
// Render thread only.
#include <cstdint>
#include <memory>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "render/world/HostVisibleVector.h"

namespace Vk {
class DescriptorPool;
class DescriptorSet;
class DescriptorSetLayout;
} // namespace Vk

class BlockTintManager {
public:
    static constexpr uint32_t coordinateMask = 0x1FFF;
    static constexpr uint32_t entryBit = 0x80000000;

    // x, y and z modulo 8192, and the colour as bytes red, green, blue, alpha.
    struct TintEntry {
        uint32_t x, y, z;
        uint32_t color;
    };
    struct HashTableNode {
        uint32_t slots[256];
    };

    // The tables are handed over in sets of the layout (texel buffers at
    // bindings 0 and 1), which the terrain stage's programs read.
    explicit BlockTintManager(std::shared_ptr<Vk::DescriptorSetLayout> tintLayout);
    ~BlockTintManager();
    BlockTintManager(const BlockTintManager&) = delete;
    BlockTintManager& operator=(const BlockTintManager&) = delete;

    // Sets or replaces the tint of one position for this frame.
    void setTintAt(const glm::ivec3& position, const glm::vec4& color);
    // This frame's tints for the GPU, kept alive until the frame is done;
    // the manager goes on with no tints.
    std::shared_ptr<Vk::DescriptorSet> getDescSet();

    const HostVisibleVector<HashTableNode>& getNodes() const { return nodes; }
    const HostVisibleVector<TintEntry>& getEntries() const { return entries; }

    static uint32_t posHash(const glm::uvec3& p, uint32_t seed);
    static uint32_t packColor(const glm::vec4& color);

private:
    uint32_t createHashNode();

    std::shared_ptr<Vk::DescriptorSetLayout> tintLayout;
    HostVisibleVector<HashTableNode> nodes;
    HostVisibleVector<TintEntry> entries;
    std::shared_ptr<Vk::DescriptorPool> descriptorPool;
};

static_assert(sizeof(BlockTintManager::TintEntry) == 16);
static_assert(sizeof(BlockTintManager::HashTableNode) == 1024);
