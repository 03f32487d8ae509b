#pragma once
// The sparse voxel octree that the world is drawn from, for one chunk window.
// The host holds the whole node array; from the first getDescSet on, a GPU
// copy lives in one buffer and every node change is queued and applied by
// the compute program svoUpdate once a frame. The programs that draw read the
// buffer through one R32_UINT texel view (a texel fetch is one vector gather
// on the software driver, a storage read a loop over lanes), so the tree may
// grow to the device's texel count; svoUpdate writes it through storage
// bindings of at most the device's storage-buffer range each, one dispatch
// per such window of nodes.
//
// A child value with bit 31 clear is the index of a node of eight children
// (child i covers the octant at x offset i & 1, y offset (i >> 1) & 1, z
// offset (i >> 2) & 1); with bit 31 set it is a leaf: bits 28 to 30 the
// base-2 logarithm of its animation frame count, bits 0 to 23 its first
// record in the block atlas's voxel palette; 0x80000000 is empty space. The
// tree starts as a copy of the atlas's node array, so world nodes point
// straight at the shared block sprites. Voxel coordinates are block
// coordinates × 8 modulo 2^15: the root (node 0) is level 15, a chunk's
// subtree level 7, a block level 3.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include <glm/vec3.hpp>

#include "blocks/BlockAtlas.h"
#include "render/world/HostVisibleVector.h"

namespace Vk {
class Buffer;
class BufferView;
class CommandBuffer;
class DescriptorSet;
class Device;
} // namespace Vk

class VoxelTree {
public:
    using Node = BlockAtlas::Node;

    // What svoUpdate reads: a node index and the node's eight children.
    struct Update {
        uint32_t node;
        uint32_t children[8];
    };

    static constexpr uint32_t emptyLeaf = BlockAtlas::airVoxel;
    static constexpr uint32_t leafBit = BlockAtlas::voxelBit;
    static constexpr uint64_t initialGpuCapacity = 262144;
    // Node indices keep bit 31 clear, and svoUpdate addresses child words
    // (node × 8 + i) in 32 bits.
    static constexpr uint64_t maxNodes = uint64_t{1} << 29;

    static bool isLeaf(uint32_t value) { return (value & leafBit) != 0; }
    // The child of a level-L node that holds voxel position p.
    static uint32_t getChildNodeIndex(glm::uvec3 p, int level) {
        return ((p.x >> (level - 1)) & 1) | (((p.y >> (level - 1)) & 1) << 1) | (((p.z >> (level - 1)) & 1) << 2);
    }

    // A copy of the block atlas's node array; no GPU object yet. A null
    // device keeps the tree on the host (it then never uploads).
    explicit VoxelTree(std::shared_ptr<Vk::Device> device);
    // The same over another initial node array, whose node 0 becomes the root.
    VoxelTree(std::shared_ptr<Vk::Device> device, const std::vector<Node>& initialNodes);
    ~VoxelTree();
    VoxelTree(const VoxelTree&) = delete;
    VoxelTree& operator=(const VoxelTree&) = delete;

    // A node whose eight children all equal fill, or the given children;
    // released indices are reused last in, first out.
    uint32_t createNode(uint32_t fill);
    uint32_t createNode(const Node& children);
    uint32_t getChildNode(uint32_t node, uint32_t i) const { return nodes[node].children[i]; }
    // Queues the node only when the child changes.
    void setChildNode(uint32_t node, uint32_t i, uint32_t value);
    // The node's contents stay; nothing may point at it any more.
    void releaseNode(uint32_t node);
    // For unlinking: a node of eight equal leaves is released and answered
    // as that leaf; a leaf, or a node whose first child is a node, is
    // answered unchanged.
    uint32_t releaseNodeIfUniform(uint32_t value);
    uint64_t getNodesInUse() const { return nodes.size() - freeNodes.size(); }
    // The most nodes the tree can upload: what one texel view reaches and
    // half the largest device-local heap holds (a growth copies the buffer;
    // maxNodes on the host), or the lower cap given.
    uint64_t nodeLimit() const;
    void capNodes(uint64_t limit) { nodeCap = limit; }
    // The nodes one storage binding of svoUpdate covers: the device's
    // storage-buffer range at an offset alignment, or the lower cap given
    // (rounded down alike; for tests). The sets of a node buffer already made
    // are made afresh.
    uint64_t storageWindowNodes() const;
    void capStorageWindow(uint64_t nodes);
    // Whether `more` nodes still fit under the limit.
    bool hasRoomFor(uint64_t more) const { return getNodesInUse() + more <= nodeLimit(); }

    // Records into cmd (the frame's command buffer, ahead of the passes that
    // read the tree) the first upload, any growth of the node buffer and the
    // queued node writes, and returns the set whose binding 0 is the node
    // buffer's texel view (GraphicsContext::texelDescriptorSetLayout), one
    // node word a texel. Later calls in the same frame record nothing more.
    Vk::DescriptorSet& getDescSet(Vk::CommandBuffer& cmd);

    // The height, in voxels above tree height cameraZ, below which lies every
    // filled cell to a block: heights are taken the short way round the tree's
    // 2^15-voxel wrap, so the answer is at most 2^14 (something on the far
    // side), -2^14 for an empty tree. Above it a ray going up meets nothing.
    int32_t contentTop(uint32_t cameraZ) const;
    // The same for each column of column x column voxels (x and y aligned to
    // it, a power of two up to 128) of a grid of side x side columns round the
    // camera voxel's, which is column (side / 2, side / 2); x fastest; to cells
    // of `full` voxels (a power of two). Columns further than the short way
    // round reaches are left out.
    void columnTops(glm::ivec3 cameraVoxel, int side, std::vector<int32_t>& tops, int column = 128,
                    int full = 32) const;

    // Counts the node writes: what the tree holds is the same while it stands still.
    uint64_t getChangeCount() const { return changes; }

    const std::vector<Node>& getNodes() const { return nodes; }
    const std::vector<uint32_t>& getFreeNodes() const { return freeNodes; }
    // The node buffer; null before the first upload.
    const std::shared_ptr<Vk::Buffer>& getNodeBuffer() const { return nodeBuffer; }
    uint64_t getGpuCapacity() const { return gpuCapacity; }
    // The storage windows the node buffer's writes go through.
    size_t getStorageWindowCount() const { return treeSets.size(); }
    // Node writes queued for the next frame.
    uint64_t getQueuedUpdateCount() const { return updates ? updates->size() : 0; }
    const Update* getQueuedUpdates() const { return updates ? updates->data() : nullptr; }

    // The node capacity of the node buffer after growth: from the current
    // one, doubling below 2^25 nodes, then steps of 2^24, until it exceeds
    // the node count; none past the node limit (a capacity past it is cut to
    // that limit).
    static std::optional<uint64_t> grownCapacity(uint64_t current, uint64_t nodeCount, uint64_t limit);

private:
    void markNodeForUpdate(uint32_t node);
    uint32_t takeIndex();
    std::shared_ptr<Vk::Buffer> makeNodeBuffer(uint64_t capacity);
    void bindTreeSet();

    std::shared_ptr<Vk::Device> device;
    std::vector<uint32_t> freeNodes;
    std::vector<Node> nodes;
    // Made with the node buffer: before it, changes stay on the host.
    std::optional<HostVisibleVector<Update>> updates;
    std::shared_ptr<Vk::Buffer> nodeBuffer;
    uint64_t gpuCapacity = 0;
    uint64_t nodeCap = maxNodes;
    uint64_t windowCap = maxNodes;
    // One storage set per window of storageWindowNodes() nodes, in order.
    std::vector<std::shared_ptr<Vk::DescriptorSet>> treeSets;
    std::shared_ptr<Vk::BufferView> nodeView;
    std::shared_ptr<Vk::DescriptorSet> readSet;
    // Per node, 1 + its slot in updates when it is queued this frame, else 0.
    std::vector<uint32_t> updateSlot;
    uint64_t changes = 0;
};

static_assert(sizeof(VoxelTree::Update) == 36);
