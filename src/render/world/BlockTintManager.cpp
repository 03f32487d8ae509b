/*
 * Collects block tints in two growing arrays, hash tables and tint records, and passes both to the
 * GPU as texel buffers. Setting a tint walks from table 0 through deeper tables until it finds a
 * free slot or the position's own record. Table 0 must therefore exist before any tint is set,
 * which is why both the constructor and the hand-over create one.
 */
#include "render/world/BlockTintManager.h"

#include <cstring>
#include <glm/packing.hpp>

#include "core/JHash.h"
#include "render/GraphicsContext.h"
#include "render/vk/BufferView.h"
#include "render/vk/DescriptorPool.h"
#include "render/vk/DescriptorSet.h"

BlockTintManager::BlockTintManager(std::shared_ptr<Vk::DescriptorSetLayout> tintLayout)
    : tintLayout(std::move(tintLayout)), nodes(VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT),
      entries(VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT) {
    createHashNode();
    descriptorPool = std::make_shared<Vk::DescriptorPool>(GraphicsContext::instance->getDevice(),
                                                          VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, 32, 16);
}

BlockTintManager::~BlockTintManager() = default;

// The seed differs at each depth, so positions sharing a slot in one table usually part in the
// next. The products wrap as unsigned values.
uint32_t BlockTintManager::posHash(const glm::uvec3& p, uint32_t seed) {
    return jhash(seed + p.x * 73856093u) ^ jhash(seed + p.y * 19349663u) ^ jhash(seed + p.z * 83492791u);
}

uint32_t BlockTintManager::packColor(const glm::vec4& color) { return glm::packUnorm4x8(color); }

// Zeroed slots count as free. Since 0 is also the root's index and no slot points back to the
// root, the two meanings cannot clash.
uint32_t BlockTintManager::createHashNode() {
    HashTableNode empty;
    std::memset(&empty, 0, sizeof empty);
    nodes.push(empty);
    return static_cast<uint32_t>(nodes.size() - 1);
}

void BlockTintManager::setTintAt(const glm::ivec3& position, const glm::vec4& color) {
    // Masking also folds negative coordinates: -1 becomes 8191. Positions 8192 blocks apart on an
    // axis share one tint.
    const glm::uvec3 p = glm::uvec3(position) & glm::uvec3(coordinateMask);
    const uint32_t packed = packColor(color);
    uint32_t table = 0;
    for (uint32_t depth = 1;; ++depth) {
        const uint32_t slot = posHash(p, depth - 1) & 0xFF;
        const uint32_t value = nodes[table].slots[slot];
        if (value == 0) {
            entries.push(TintEntry{p.x, p.y, p.z, packed});
            // The bit keeps record 0 distinct from a free slot: it is stored as 0x80000000.
            nodes[table].slots[slot] = static_cast<uint32_t>(entries.size() - 1) | entryBit;
            return;
        }
        if ((value & entryBit) == 0) {
            table = value;
            continue;
        }
        TintEntry& entry = entries[value & ~entryBit];
        if (entry.x == p.x && entry.y == p.y && entry.z == p.z) {
            entry.color = packed;
            return;
        }
        // Another position holds the slot: both go one table deeper.
        const glm::uvec3 other(entry.x, entry.y, entry.z);
        const uint32_t deeper = createHashNode();
        // The old record is placed with seed depth, the same seed the next pass uses for the new
        // position. If the two meet again there, that pass adds another table.
        nodes[deeper].slots[posHash(other, depth) & 0xFF] = value;
        nodes[table].slots[slot] = deeper;
        table = deeper;
    }
}

std::shared_ptr<Vk::DescriptorSet> BlockTintManager::getDescSet() {
    GraphicsContext& context = *GraphicsContext::instance;
    auto set = std::make_shared<Vk::DescriptorSet>(context.getDevice(), descriptorPool, tintLayout);
    // The views keep their buffers alive; the software driver reads texels with vector code, where it
    // loads storage-buffer values one pixel at a time.
    std::shared_ptr<Vk::BufferView> entryView =
        Vk::BufferView::wholeTexels(context.getDevice(), entries.unpack(), VK_FORMAT_R32G32B32A32_UINT, sizeof(TintEntry));
    // One texel per slot: slot 5 of table 2 is texel 2 * 256 + 5 = 517.
    std::shared_ptr<Vk::BufferView> nodeView =
        Vk::BufferView::wholeTexels(context.getDevice(), nodes.unpack(), VK_FORMAT_R32_UINT, sizeof(uint32_t));
    set->setUniformTexelBuffer(0, *entryView);
    set->setUniformTexelBuffer(1, *nodeView);
    context.holdResource(entryView);
    context.holdResource(nodeView);
    context.holdResource(set);
    // Has to follow the unpack calls, so that the new root becomes table 0 of the next set of
    // tints.
    createHashNode();
    return set;
}
