/*
 * Holds an octree of voxels as an array of eight-word nodes, a child being a leaf value or another
 * node's index and node 0 the root, and mirrors it to the GPU. Edits change the CPU array at once
 * and leave one record per touched node. getDescSet uploads the whole array the first time, later
 * grows the buffer when needed and applies the records with a compute pass. Those writes go
 * through storage windows, reads through one texel view. contentTop and columnTops search the CPU
 * array for the highest content.
 */
#include "render/world/VoxelTree.h"

#include <algorithm>
#include <cstring>

#include "blocks/BlockRegistry.h"
#include "core/Log.h"
#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/BufferView.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/Device.h"
#include "render/vk/Pipeline.h"

namespace {

constexpr uint64_t voxelTreeNodeBytes = sizeof(VoxelTree::Node);
constexpr VkPipelineStageFlags voxelTreeReaders =
    VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;

} // namespace

VoxelTree::VoxelTree(std::shared_ptr<Vk::Device> device) : VoxelTree(std::move(device), blockRegistry.getAtlasNodes()) {}

VoxelTree::VoxelTree(std::shared_ptr<Vk::Device> device, const std::vector<Node>& initialNodes)
    : device(std::move(device)) {
    if (initialNodes.empty()) crash("Sanity check failed: a voxel tree without a root node");
    // The assignment below keeps the reserved capacity, so the array does not move until it
    // outgrows it.
    nodes.reserve(std::max<size_t>(initialNodes.size(), initialGpuCapacity));
    nodes = initialNodes;
}

VoxelTree::~VoxelTree() = default;

// Reuses the last freed index, else appends. A reused node still has its old children until the
// caller overwrites them, and appending may move the array, so references into nodes must not be
// kept across this call.
uint32_t VoxelTree::takeIndex() {
    if (!freeNodes.empty()) {
        uint32_t index = freeNodes.back();
        freeNodes.pop_back();
        return index;
    }
    if (nodes.size() >= maxNodes) crash(formatString("The voxel tree cannot hold more than $+ nodes!", maxNodes));
    nodes.emplace_back();
    return static_cast<uint32_t>(nodes.size() - 1);
}

uint32_t VoxelTree::createNode(uint32_t fill) {
    Node node;
    node.children.fill(fill);
    return createNode(node);
}

// children must not refer into nodes itself, since takeIndex can reallocate the array before the
// copy.
uint32_t VoxelTree::createNode(const Node& children) {
    uint32_t index = takeIndex();
    nodes[index] = children;
    ++changes;
    markNodeForUpdate(index);
    return index;
}

void VoxelTree::setChildNode(uint32_t node, uint32_t i, uint32_t value) {
    uint32_t& child = nodes[node].children[i];
    // An unchanged value leaves the change count alone and queues no GPU record.
    if (child == value) return;
    child = value;
    ++changes;
    markNodeForUpdate(node);
}

// Gives back only the index; the children stay in place. The parent must stop pointing here, and a
// second release would hand the same index out twice.
void VoxelTree::releaseNode(uint32_t node) { freeNodes.push_back(node); }

// Returns what the parent should store in place of value: the shared leaf if all eight children
// are the same leaf (the node is then freed), else value unchanged. It looks one level deep, so
// collapsing a branch has to go from the bottom up.
uint32_t VoxelTree::releaseNodeIfUniform(uint32_t value) {
    if (isLeaf(value)) return value;
    const Node& node = nodes[value];
    uint32_t first = node.children[0];
    if (!isLeaf(first)) return value;
    for (uint32_t child : node.children)
        if (child != first) return value;
    releaseNode(value);
    return first;
}

void VoxelTree::markNodeForUpdate(uint32_t node) {
    if (!updates) return; // the first upload copies the whole array
    const Node& contents = nodes[node];
    if (node >= updateSlot.size()) updateSlot.resize(nodes.capacity(), 0);
    // A slot holds the record's position plus one, 0 meaning none: the third record sets 3, and
    // later edits of that node rewrite record 2. A node thus has at most one pending record, with
    // its latest children, and the order in which records are applied does not matter.
    uint32_t& slot = updateSlot[node];
    if (slot == 0) {
        Update update;
        update.node = node;
        std::memcpy(update.children, contents.children.data(), sizeof update.children);
        updates->push(update);
        slot = static_cast<uint32_t>(updates->size());
    } else {
        std::memcpy((*updates)[slot - 1].children, contents.children.data(), sizeof(Update::children));
    }
}

// Returns the upper edge of the highest non-empty cell, relative to the camera voxel's lower face,
// or -16384 for an empty tree. Heights wrap at 32768 and are taken the short way: with the camera
// at 100, a cell at 32760 lies at ((32760 - 100 + 16384) & 32767) - 16384 = -108.
int32_t VoxelTree::contentTop(uint32_t cameraZ) const {
    constexpr uint32_t side = 1u << 15;
    constexpr int32_t half = 1 << 14;
    cameraZ &= side - 1;
    int32_t top = -half;
    // Depth first, the upper children first; a cell whose top is no higher
    // than the best found is passed over, and block cells count as full.
    auto visit = [&](auto& self, uint32_t node, int level, uint32_t z) -> void {
        const uint32_t size = 1u << (level - 1);
        // With the wrap the tree's upper half may lie below the camera, so this order only speeds
        // up the search; the cellTop test decides the result.
        for (uint32_t upper = 2; upper-- > 0;) {
            const uint32_t childZ = z + upper * size;
            const int32_t bottom = int32_t((childZ - cameraZ + half) & (side - 1)) - half;
            // A cell across the far side of the wrap reaches the highest height.
            const int32_t cellTop = std::min(bottom + int32_t(size), half);
            for (uint32_t i = upper * 4; i < upper * 4 + 4 && cellTop > top; ++i) {
                const uint32_t value = nodes[node].children[i];
                if (value == emptyLeaf) continue;
                // Children of 8 voxels or less (level - 1 <= 3) are taken as full, so the result
                // may be too high but not too low. An index past the array is taken as full as
                // well and never followed.
                if (isLeaf(value) || level - 1 <= 3 || value >= nodes.size())
                    top = cellTop;
                else
                    self(self, value, level - 1, childZ);
            }
        }
    };
    visit(visit, 0, 15, 0);
    return top;
}

// Fills tops with side × side heights, row by row in y, measured as in contentTop; a column
// without content keeps -16384. column must be a power of two for the masks and divisions below,
// and full at least 1, which ends the descent at single voxels.
void VoxelTree::columnTops(glm::ivec3 cameraVoxel, int side, std::vector<int32_t>& tops, int column, int full) const {
    constexpr uint32_t wrap = (1u << 15) - 1;
    constexpr int32_t half = 1 << 14;
    tops.assign(size_t(side) * size_t(side), -half);
    const glm::uvec3 camera = glm::uvec3(cameraVoxel) & wrap;
    // The grid column of a tree x or y, or -1 past the grid: heights the short way round from the
    // camera, counted from the corner of the camera's column.
    auto columnOf = [&](uint32_t at, int axis) {
        const int32_t relative = int32_t((at - camera[axis] + uint32_t(half)) & wrap) - half;
        // Adding the camera's offset within its column counts from that column's corner; negative
        // values are then divided rounding down. With the camera at 300, columns of 128 and a side
        // of 64, position 250 gives -50 + 44 = -6, column -1, index 31; the camera's own column is
        // 32.
        const int32_t local = relative + int32_t(camera[axis] & uint32_t(column - 1));
        const int32_t index = (local >= 0 ? local / column : (local - column + 1) / column) + side / 2;
        return index >= 0 && index < side ? index : -1;
    };
    auto raise = [&](int cx, int cy, int32_t top) {
        int32_t& at = tops[size_t(cy) * size_t(side) + size_t(cx)];
        at = std::max(at, top);
    };
    // Depth first, the upper children first, so each column's cells come from the top down: below
    // the column's best a cell is passed over. Cells of `full` voxels count as full.
    auto visit = [&](auto& self, uint32_t node, int level, glm::uvec3 corner) -> void {
        const uint32_t size = 1u << (level - 1);
        for (uint32_t i = 8; i-- > 0;) { // the upper four first
            const uint32_t value = nodes[node].children[i];
            if (value == emptyLeaf) continue;
            const glm::uvec3 at = corner + glm::uvec3(i & 1, (i >> 1) & 1, (i >> 2) & 1) * size;
            const int32_t bottom = int32_t((at.z - camera.z + uint32_t(half)) & wrap) - half;
            const int32_t top = std::min(bottom + int32_t(size), half);
            const bool uniform = isLeaf(value) || size <= uint32_t(full) || value >= nodes.size();
            // Cells are aligned to their size, so one no wider than a column lies in a single
            // column and one comparison can rule it out.
            if (size <= uint32_t(column)) {
                const int cx = columnOf(at.x, 0), cy = columnOf(at.y, 1);
                if (cx < 0 || cy < 0 || top <= tops[size_t(cy) * size_t(side) + size_t(cx)]) continue;
                if (uniform)
                    raise(cx, cy, top);
                else
                    self(self, value, level - 1, at);
            } else if (!uniform) {
                // Passed over when it can raise none of the grid's columns it covers (looked at
                // for a cell of up to 16 x 16 columns).
                const uint32_t columns = size / uint32_t(column);
                // Beyond 16 columns a side the cell is entered unchecked; its children are tested
                // in turn.
                bool raises = columns > 16;
                for (uint32_t a = 0; a < columns && !raises; ++a) {
                    const int cx = columnOf(at.x + a * uint32_t(column), 0);
                    for (uint32_t b = 0; b < columns && cx >= 0 && !raises; ++b) {
                        const int cy = columnOf(at.y + b * uint32_t(column), 1);
                        raises = cy >= 0 && top > tops[size_t(cy) * size_t(side) + size_t(cx)];
                    }
                }
                if (raises) self(self, value, level - 1, at);
            } else {
                // A uniform region wider than a column: every grid column it covers.
                const uint32_t columns = size / uint32_t(column);
                for (uint32_t a = 0; a < columns; ++a) {
                    const int cx = columnOf(at.x + a * uint32_t(column), 0);
                    if (cx < 0) continue;
                    for (uint32_t b = 0; b < columns; ++b) {
                        const int cy = columnOf(at.y + b * uint32_t(column), 1);
                        if (cy >= 0) raise(cx, cy, top);
                    }
                }
            }
        }
    };
    visit(visit, 0, 15, glm::uvec3(0));
}

// The smallest of the texel limit, half the largest device-local heap and the cap. 2^27 texels
// allow 2^27 / 8 = 16,777,216 nodes; half of 8 GiB would hold 134,217,728. Without a device only
// the cap counts.
uint64_t VoxelTree::nodeLimit() const {
    const uint64_t cap = std::min(nodeCap, maxNodes);
    if (!device) return cap;
    const uint64_t texelNodes = device->getProperties().limits.maxTexelBufferElements / 8;
    VkDeviceSize heap = 0;
    const VkPhysicalDeviceMemoryProperties& memory = device->getMemoryProperties();
    for (uint32_t i = 0; i < memory.memoryHeapCount; ++i)
        if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
            heap = std::max(heap, memory.memoryHeaps[i].size);
    return std::min({texelNodes, heap / 2 / voxelTreeNodeBytes, cap});
}

uint64_t VoxelTree::storageWindowNodes() const {
    if (!device) crash("Sanity check failed: VoxelTree::storageWindowNodes on a tree without a device");
    const VkPhysicalDeviceLimits& limits = device->getProperties().limits;
    // Windows start at multiples of the window: its bytes keep the offset alignment (a power of two).
    const uint64_t align = std::max<uint64_t>(limits.minStorageBufferOffsetAlignment, voxelTreeNodeBytes);
    const uint64_t bytes = std::min<uint64_t>(limits.maxStorageBufferRange, windowCap * voxelTreeNodeBytes);
    // Rounded down to the alignment: a cap of 10 nodes is 320 bytes, which at an alignment of 256
    // becomes 256 bytes or 8 nodes.
    const uint64_t window = bytes / align * align / voxelTreeNodeBytes;
    if (window == 0) crash("Sanity check failed: a storage range below one voxel tree node");
    return window;
}

void VoxelTree::capStorageWindow(uint64_t nodes) {
    windowCap = nodes;
    // Without a buffer storing the cap is enough, as the first getDescSet binds with it. Otherwise
    // the old sets and view go to holdResource before bindTreeSet drops them, since recorded
    // commands may still use them.
    if (!nodeBuffer) return;
    GraphicsContext& context = *GraphicsContext::instance;
    for (std::shared_ptr<Vk::DescriptorSet>& set : treeSets) context.holdResource(set);
    context.holdResource(nodeView);
    context.holdResource(readSet);
    bindTreeSet();
}

// The result exceeds nodeCount except at the limit; nullopt means the nodes cannot fit. From 1000
// with 5000 nodes it goes 2000, 4000, 8000; from 2^25 on it adds 2^24 a step. Starting from at
// least 1 keeps the doubling from sticking at 0.
std::optional<uint64_t> VoxelTree::grownCapacity(uint64_t current, uint64_t nodeCount, uint64_t limit) {
    if (nodeCount > limit) return std::nullopt;
    uint64_t capacity = std::max<uint64_t>(current, 1);
    while (capacity <= nodeCount && capacity < limit)
        capacity = capacity < (uint64_t{1} << 25) ? capacity * 2 : capacity + (uint64_t{1} << 24);
    return std::min(capacity, limit);
}

std::shared_ptr<Vk::Buffer> VoxelTree::makeNodeBuffer(uint64_t capacity) {
    return std::make_shared<Vk::Buffer>(
        device, capacity * voxelTreeNodeBytes,
        VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT |
            VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT,
        VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
}

void VoxelTree::bindTreeSet() {
    // Each set in a pool of its own: the frames in flight still hold the
    // sets of the growths and updates they were recorded with.
    treeSets.clear();
    const uint64_t window = storageWindowNodes();
    // treeSets[w] starts at node w × window, which the update loop relies on. The last set may be
    // shorter: a capacity of 10 with windows of 4 gives 4, 4 and 2 nodes.
    for (uint64_t first = 0; first < gpuCapacity; first += window) {
        auto set = Vk::DescriptorSet::inOwnPool(device, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                                GraphicsContext::arrayDescriptorSetLayout);
        set->setStorageBuffer(0, *nodeBuffer, first * voxelTreeNodeBytes,
                              std::min(window, gpuCapacity - first) * voxelTreeNodeBytes);
        treeSets.push_back(std::move(set));
    }
    // The view ends at the device's texel count; readers treat nodes past it as empty.
    const uint64_t texels = std::min<uint64_t>(gpuCapacity * 8, device->getProperties().limits.maxTexelBufferElements);
    nodeView = std::make_shared<Vk::BufferView>(device, nodeBuffer, VK_FORMAT_R32_UINT, texels * 4);
    readSet = Vk::DescriptorSet::inOwnPool(device, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER,
                                           GraphicsContext::texelDescriptorSetLayout);
    readSet->setUniformTexelBuffer(0, *nodeView);
}

Vk::DescriptorSet& VoxelTree::getDescSet(Vk::CommandBuffer& cmd) {
    if (!device) crash("Sanity check failed: VoxelTree::getDescSet on a tree without a device");
    GraphicsContext& context = *GraphicsContext::instance;
    const uint64_t limit = nodeLimit();

    if (!nodeBuffer) {
        // A first array larger than the initial buffer starts it as large as growth would make it.
        std::optional<uint64_t> capacity = grownCapacity(initialGpuCapacity, nodes.size(), limit);
        if (!capacity) crash("Failed to create a buffer!");
        const uint64_t bytes = nodes.size() * voxelTreeNodeBytes;
        auto staging = std::make_shared<Vk::Buffer>(device, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                                    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
        std::memcpy(staging->hostdata(), nodes.data(), bytes);
        // The memory is asked to be host-visible but not coherent, so the write needs a flush
        // before the GPU reads it.
        staging->flush(0, bytes);
        context.holdResource(staging);
        nodeBuffer = makeNodeBuffer(*capacity);
        gpuCapacity = *capacity;
        cmd.transitionBufferToTransferDst(*nodeBuffer);
        cmd.copyBuffer(*staging, 0, *nodeBuffer, 0, bytes);
        // The terrain's fragment program reads the tree as well.
        cmd.barrier(*nodeBuffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, voxelTreeReaders,
                    VK_ACCESS_SHADER_READ_BIT);
        bindTreeSet();
        // From here on markNodeForUpdate keeps records; made after the whole-array copy, so nodes
        // already in it are not sent twice.
        updates.emplace(device, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
    }

    // Growth comes before the records, which may name nodes past the old capacity. Only the old
    // buffer's contents are copied; nodes added since arrive with the records. At the limit the
    // capacity stays as it is, and an exactly full buffer still fits.
    if (nodes.size() >= gpuCapacity) {
        std::optional<uint64_t> capacity = grownCapacity(gpuCapacity, nodes.size(), limit);
        if (!capacity) crash("Failed to create a buffer!");
        if (*capacity > gpuCapacity) {
            context.holdResource(nodeBuffer);
            for (std::shared_ptr<Vk::DescriptorSet>& set : treeSets) context.holdResource(set);
            context.holdResource(nodeView);
            context.holdResource(readSet);
            std::shared_ptr<Vk::Buffer> larger = makeNodeBuffer(*capacity);
            cmd.barrier(*nodeBuffer, voxelTreeReaders, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT,
                        VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT);
            cmd.copyBuffer(*nodeBuffer, 0, *larger, 0, gpuCapacity * voxelTreeNodeBytes);
            cmd.barrier(*larger, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, voxelTreeReaders,
                        VK_ACCESS_SHADER_READ_BIT);
            nodeBuffer = std::move(larger);
            gpuCapacity = *capacity;
            bindTreeSet();
            Log::debug(formatString("The voxel tree's node buffer grew to $+ nodes.", gpuCapacity));
        }
    }

    const uint64_t n = updates->size();
    if (n > 0) {
        // Done before unpack, while the records can still be read here. A slot left set would send
        // the node's next edit into a record already handed over.
        for (uint64_t k = 0; k < n; ++k) updateSlot[(*updates)[k].node] = 0;
        std::shared_ptr<Vk::Buffer> records = updates->unpack();
        auto updateSet = Vk::DescriptorSet::inOwnPool(device, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                                      GraphicsContext::arrayDescriptorSetLayout);
        updateSet->setStorageBuffer(0, *records, 0, VK_WHOLE_SIZE);
        context.holdResource(records);
        context.holdResource(updateSet);

        const Vk::Pipeline& pipeline = *GraphicsContext::svoUpdatePipeline;
        cmd.bindPipeline(VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
        cmd.bindDescriptorSet(VK_PIPELINE_BIND_POINT_COMPUTE, pipeline, 1, *updateSet);
        cmd.barrier(*nodeBuffer, voxelTreeReaders, VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                    VK_ACCESS_SHADER_WRITE_BIT);
        const uint64_t groupLimit = device->getComputeLimits().maxWorkGroupCount[0];
        const uint64_t window = storageWindowNodes();
        bool dispatched = false;
        // Each window's dispatches go over every record and write those of its nodes.
        for (size_t w = 0; w < treeSets.size(); ++w) {
            cmd.bindDescriptorSet(VK_PIPELINE_BIND_POINT_COMPUTE, pipeline, 0, *treeSets[w]);
            for (uint64_t first = 0; first < n; first += groupLimit) {
                // Dispatches after the first may write a record the previous one
                // wrote as well (its last group runs past its share).
                if (dispatched)
                    cmd.barrier(*nodeBuffer, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT,
                                VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT);
                const uint32_t range[3] = {static_cast<uint32_t>(first), static_cast<uint32_t>(n),
                                           static_cast<uint32_t>(w * window)};
                cmd.pushConstants(pipeline, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof range, range);
                // A group takes 64 records. With 100,000 records and a group limit of 65,535, the
                // first dispatch has (65535 + 63) / 64 = 1024 groups, which reach 65,536 records;
                // the second starts at 65,535 and has 539.
                cmd.dispatch(static_cast<uint32_t>((std::min(n - first, groupLimit) + 63) / 64), 1, 1);
                dispatched = true;
            }
        }
        cmd.barrier(*nodeBuffer, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_WRITE_BIT, voxelTreeReaders,
                    VK_ACCESS_SHADER_READ_BIT);
    }
    // This is the texel view's set, not one of the storage windows. The reference holds until a
    // growth or a new window cap replaces readSet.
    return *readSet;
}
