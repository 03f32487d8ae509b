/*
 * Keeps the light sources in numbered slots, on the host and in a GPU mirror, and records the
 * compute work that lights a frame from them. Lights are added, changed and released through the
 * session, while recordStageCommands hands the programs the size of the whole pool. Each pass
 * feeds later ones through buffers: tile depths go into the light scopes, scopes into the cluster
 * lists, the lists into the search for lit pixels, and that result sizes the last dispatch. The
 * barriers between dispatches carry this order, because Vulkan does not otherwise make one
 * dispatch wait for another.
 */
#include "render/LightingStage.h"

#include <algorithm>

#include "render/BlockLoadingTasks.h"
#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/BufferView.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/Device.h"
#include "render/vk/Image.h"
#include "render/vk/Pipeline.h"
#include "render/world/ChunkWindow.h"
#include "render/world/FrameDrawer.h"
#include "render/world/FrameUniforms.h"
#include "render/world/GPUMirroredArray.h"
#include "render/world/WorldGraphics.h"
#include "screens/WorldDisplay.h"

namespace lighting_stage {

constexpr VkPipelineStageFlags compute = VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
constexpr VkAccessFlags shaderRead = VK_ACCESS_SHADER_READ_BIT, shaderWrite = VK_ACCESS_SHADER_WRITE_BIT,
                        shaderReadWrite = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT;
// Converts between scope counts and buffer bytes; it has to match the two 16-byte texels through
// which a scope is read.
constexpr uint32_t scopeRecordBytes = 32;

// A view of the buffer's first whole texels, as many as the device allows, in a set (and pool) of its own.
std::shared_ptr<Vk::DescriptorSet> texelSetOf(const std::shared_ptr<Vk::Device>& device,
                                              const std::shared_ptr<Vk::Buffer>& buffer, VkFormat format,
                                              uint32_t texelBytes, std::shared_ptr<Vk::BufferView>& view) {
    // The view goes back to the caller as well, because a Vulkan descriptor does not keep the view
    // it refers to alive.
    view = Vk::BufferView::wholeTexels(device, buffer, format, texelBytes);
    auto set = Vk::DescriptorSet::inOwnPool(device, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER,
                                            GraphicsContext::texelDescriptorSetLayout);
    set->setUniformTexelBuffer(0, *view);
    return set;
}

// Orders compute work against compute work only; buffers also read as indirect arguments need the
// wider barriers written out below.
void bufferBarrier(Vk::CommandBuffer& cmd, const Vk::Buffer& buffer, VkAccessFlags from, VkAccessFlags to) {
    cmd.barrier(buffer, compute, from, compute, to);
}

void dispatchLinear(Vk::CommandBuffer& cmd, uint64_t invocations, uint32_t maxGroups, uint32_t groupSize = 256) {
    const glm::uvec2 groups = LightingStage::groupsFor(invocations, groupSize, maxGroups);
    // A count of zero records no dispatch at all, while the barriers around it still stand.
    if (groups.x > 0) cmd.dispatch(groups.x, groups.y, 1);
}

} // namespace lighting_stage

// Inside the body, device names the parameter, not the member. The member already holds its own
// copy, so moving the parameter into the mirror leaves the session's device intact for
// checkScopeBuffer.
LightingStage::Session::Session(std::shared_ptr<Vk::Device> device) : device(device) {
    // The lighting programs read a record as two RGBA32UI texels.
    if (device)
        gpuLights = std::make_unique<GPUMirroredArray<LightSource>>(std::move(device), VK_FORMAT_R32G32B32A32_UINT, 16);
}

LightingStage::Session::Session()
    : Session(GraphicsContext::instance ? GraphicsContext::instance->getDevice() : nullptr) {}

LightingStage::Session::~Session() = default;

// The one place where an existing record changes, which keeps host and GPU copies equal. It does
// not check the slot; callers do that first.
void LightingStage::Session::write(uint32_t slot, const LightSource& light) {
    lights[slot] = light;
    if (gpuLights) gpuLights->replace(slot, light);
}

// Without a free slot the pool grows by one. After one stage has added its 256 zero records, the
// first light gets slot 256. If slots 256 and 257 are then released in that order, the next light
// gets 257.
uint32_t LightingStage::Session::add(const LightSource& light) {
    if (freeSlots.empty()) {
        const uint32_t slot = static_cast<uint32_t>(lights.size());
        lights.push_back(light);
        inUse.push_back(true);
        // The mirror grows in step with the host list, so a slot number means the same record in
        // both.
        if (gpuLights) gpuLights->append(light);
        return slot;
    }
    const uint32_t slot = freeSlots.back();
    freeSlots.pop_back();
    inUse[slot] = true;
    write(slot, light);
    return slot;
}

void LightingStage::Session::set(uint32_t slot, const LightSource& light) {
    // A slot that was already released is ignored here, so a late update cannot bring a dead light
    // back.
    if (isInUse(slot)) write(slot, light);
}

void LightingStage::Session::release(uint32_t slot) {
    // This check also stops a second release of the same slot, which would put it on the free list
    // twice and later give it to two lights.
    if (!isInUse(slot)) return;
    inUse[slot] = false;
    // The record has to be cleared, not just marked free, because the programs are given the full
    // pool count and free slots are not skipped on the host side.
    write(slot, LightSource());
    freeSlots.push_back(slot);
}

void LightingStage::Session::appendZeroRecords(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        lights.emplace_back();
        // Marked as not in use yet left off the free list, so add cannot hand these slots out and
        // set and release ignore them.
        inUse.push_back(false);
        if (gpuLights) gpuLights->append(LightSource());
    }
}

// Has to run before the buffer and set getters are dereferenced, since those stay null until the
// first call with a device.
void LightingStage::Session::checkScopeBuffer(uint64_t lightCount) {
    if (!device) return;
    const uint64_t range = device->getProperties().limits.maxStorageBufferRange;
    // Every set in a pool of its own: the frames in flight still hold the
    // sets of the scope buffers they were recorded with.
    if (!clusterLightBuffer) {
        // Whole words, within what one binding may show.
        const uint64_t bytes = std::min(clusterLightBytes, range) & ~uint64_t(3);
        clusterLightBuffer = std::make_shared<Vk::Buffer>(
            device, bytes, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT,
            VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
        clusterLightSet = Vk::DescriptorSet::inOwnPool(device, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                                       GraphicsContext::arrayDescriptorSetLayout);
        clusterLightSet->setStorageBuffer(0, *clusterLightBuffer, 0, clusterLightBuffer->getSize());
        clusterLightTexelSet =
            lighting_stage::texelSetOf(device, clusterLightBuffer, VK_FORMAT_R32_UINT, 4, clusterLightView);
    }
    // The common path: the scope buffer is replaced only when the pool has outgrown it.
    if (scopeCapacity >= lightCount) return;
    // Frames already submitted may still read the old buffer through these sets and views, so the
    // graphics context takes a share of each before the members are overwritten.
    if (scopeBuffer) {
        GraphicsContext::instance->holdResource(scopeBuffer);
        GraphicsContext::instance->holdResource(scopeSet);
        GraphicsContext::instance->holdResource(scopeView);
        GraphicsContext::instance->holdResource(scopeTexelSet);
    }
    // The pool's capacity, as far as one binding reaches; the programs write
    // no scope past the buffer.
    const uint64_t wanted = std::max<uint64_t>({lightCount, gpuLights ? gpuLights->getCapacity() : 0, 1});
    scopeCapacity = std::min(wanted, range / lighting_stage::scopeRecordBytes);
    scopeBuffer = std::make_shared<Vk::Buffer>(device, scopeCapacity * lighting_stage::scopeRecordBytes,
                                               VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT,
                                               VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    scopeSet = Vk::DescriptorSet::inOwnPool(device, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                            GraphicsContext::arrayDescriptorSetLayout);
    scopeSet->setStorageBuffer(0, *scopeBuffer, 0, scopeBuffer->getSize());
    scopeTexelSet =
        lighting_stage::texelSetOf(device, scopeBuffer, VK_FORMAT_R32G32B32A32_UINT, 16, scopeView);
}

// With no drawer set, recordStageCommands returns at once and only the slot methods have an
// effect.
LightingStage::LightingStage(std::shared_ptr<Session> session)
    : PipelineStage("Lighting", false), session(std::move(session)) {
    // The parameter has been moved from by now, so this-> is needed to reach the member.
    this->session->appendZeroRecords(zeroRecordsPerStage);
}

// frameSet is bound as set 0 of every compute pipeline recorded here.
LightingStage::LightingStage(FrameDrawer& drawer, std::shared_ptr<Vk::DescriptorSet> frameSet,
                             std::shared_ptr<Session> session)
    : PipelineStage("Lighting", true), drawer(&drawer), frameSet(std::move(frameSet)), session(std::move(session)) {
    this->session->appendZeroRecords(zeroRecordsPerStage);
}

LightingStage::~LightingStage() = default;

glm::uvec2 LightingStage::groupsFor(uint64_t invocations, uint32_t groupSize, uint32_t maxGroups) {
    // Rounds up so that a partly filled last group still runs; the 64-bit type keeps the sum from
    // wrapping.
    const uint64_t groups = (invocations + groupSize - 1) / std::max<uint32_t>(groupSize, 1);
    if (groups == 0) return {0, 0};
    const uint64_t limit = std::max<uint32_t>(maxGroups, 1);
    if (groups <= limit) return {static_cast<uint32_t>(groups), 1};
    // Rows are whole, so some surplus groups may run: 100000 invocations in groups of 64 need 1563
    // groups, and with a limit of 1000 that becomes 1000 x 2. Rows stop at the limit too, so work
    // beyond limit x limit groups is not dispatched.
    const uint64_t rows = std::min<uint64_t>((groups + limit - 1) / limit, limit);
    return {static_cast<uint32_t>(limit), static_cast<uint32_t>(rows)};
}

void LightingStage::recordStageCommands(Vk::CommandBuffer& primary) {
    using namespace lighting_stage;
    // A stage made only as a handle on the pool has nothing to record.
    if (!drawer) return;
    WorldGraphics& g = drawer->getGraphics();
    const Vk::Image& imageA = *g.floatImages[0];
    const Vk::Image& imageB = *g.floatImages[1];
    const Vk::Image& lightImage = *g.floatImages[2];
    constexpr VkPipelineStageFlags attachment = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    constexpr VkPipelineStageFlags fragment = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
    constexpr VkAccessFlags attachmentWrite = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    constexpr VkImageAspectFlags color = VK_IMAGE_ASPECT_COLOR_BIT;

    GPUMirroredArray<LightSource>* lights = session->getGpuLights();
    const uint64_t poolCount = lights ? lights->size() : 0;
    ChunkWindow* window = drawer->getDisplay().getChunkWindow();
    // Without a mirror or a chunk window no light is added, but the images still need their layout
    // change, because the combine pass samples them on either path. The light image keeps what the
    // terrain pass drew.
    if (poolCount == 0 || !window) {
        for (const Vk::Image* image : {&imageA, &imageB, &lightImage})
            primary.barrier(*image, attachment, attachmentWrite, fragment, shaderRead,
                            VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, color);
        return;
    }
    const glm::uvec2 tiles = g.getTiles();
    const uint32_t maxGroups = g.getDevice()->getComputeLimits().maxWorkGroupCount[0];
    // This may replace the scope buffer, so it comes before the references to the session's
    // buffers are taken below.
    session->checkScopeBuffer(poolCount);
    lights->getDescSet(primary); // the upload; the programs read the records as texels
    // The count the programs take; none reads a record past the pool or writes a scope past its buffer.
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(poolCount, UINT32_MAX));
    const Vk::Buffer& clusterBuffer = *g.lightClusterBuffer;
    const Vk::Buffer& tileBuffer = *g.tileBuffer;
    const Vk::Buffer& scopeBuffer = *session->getScopeBuffer();
    const Vk::Buffer& listBuffer = *session->getClusterLightBuffer();
    const Vk::Buffer& litBuffer = *g.litPixelBuffer;
    constexpr VkPipelineStageFlags indirect = VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT;
    const VkPipelineBindPoint bind = VK_PIPELINE_BIND_POINT_COMPUTE;

    // The farthest surface of each tile.
    for (const Vk::Image* image : {&imageA, &imageB})
        primary.barrier(*image, attachment, attachmentWrite, compute, shaderRead, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                        VK_IMAGE_LAYOUT_GENERAL, color);
    // The scope and count passes of the previous frame read this buffer, and those reads must end
    // before new depths overwrite it.
    bufferBarrier(primary, tileBuffer, shaderRead, shaderWrite);
    const Vk::Pipeline& tileDepth = *g.tileDepthPipeline;
    primary.bindPipeline(bind, tileDepth);
    primary.bindDescriptorSet(bind, tileDepth, 0, *frameSet);
    primary.bindDescriptorSet(bind, tileDepth, 1, *g.floatTargets12Set);
    primary.bindDescriptorSet(bind, tileDepth, 2, *g.tileSet);
    // A grid of 120 x 68 tiles gives 8160 invocations, hence 128 groups of 64.
    dispatchLinear(primary, uint64_t(tiles.x) * tiles.y, maxGroups, 64); // an invocation per tile

    // An empty cluster grid and lit-pixel list: the header words (the counting pass writes every cluster).
    bufferBarrier(primary, clusterBuffer, shaderRead, shaderWrite);
    // The previous frame used this buffer both in shaders and as dispatch arguments, so clearing
    // it has to wait for the compute and the indirect stage.
    primary.barrier(litBuffer, compute | indirect, shaderRead | VK_ACCESS_INDIRECT_COMMAND_READ_BIT, compute, shaderWrite);
    const Vk::Pipeline& reset = *g.lightClusterResetPipeline;
    primary.bindPipeline(bind, reset);
    primary.bindDescriptorSet(bind, reset, 0, *frameSet);
    primary.bindDescriptorSet(bind, reset, 1, *g.lightClusterSet);
    primary.bindDescriptorSet(bind, reset, 2, *g.litPixelSet);
    primary.dispatch(1, 1, 1);

    // Each light's scope.
    bufferBarrier(primary, scopeBuffer, shaderRead, shaderWrite);
    // The scope pass binds the cluster buffer for reading and writing, so the cleared header words
    // must be visible to it first.
    bufferBarrier(primary, clusterBuffer, shaderWrite, shaderReadWrite);
    bufferBarrier(primary, tileBuffer, shaderWrite, shaderRead);
    const Vk::Pipeline& scopes = *g.lightScopesPipeline;
    primary.bindPipeline(bind, scopes);
    primary.bindDescriptorSet(bind, scopes, 0, *frameSet);
    primary.bindDescriptorSet(bind, scopes, 1, lights->getTexelSet());
    primary.bindDescriptorSet(bind, scopes, 2, *session->getScopeSet());
    primary.bindDescriptorSet(bind, scopes, 3, *g.lightClusterSet);
    primary.bindDescriptorSet(bind, scopes, 4, *g.tileTexelSet);
    // n spans the whole pool, zero records and released slots included, because slots are never
    // compacted.
    primary.pushConstants(scopes, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof n, &n);
    // The group size given here must equal the one declared in the program, or the index range
    // would not match n: 300 lights make 10 groups of 32.
    dispatchLinear(primary, n, maxGroups, 32); // the scope program's groups

    // The light list of each cluster.
    bufferBarrier(primary, clusterBuffer, shaderReadWrite, shaderReadWrite);
    bufferBarrier(primary, listBuffer, shaderRead, shaderWrite);
    // Scopes were written through the storage set and are now read through the texel set. The
    // barrier names the buffer itself, so it covers both.
    bufferBarrier(primary, scopeBuffer, shaderWrite, shaderRead);
    const Vk::Pipeline& count = *g.lightCountPipeline;
    primary.bindPipeline(bind, count);
    primary.bindDescriptorSet(bind, count, 0, *frameSet);
    primary.bindDescriptorSet(bind, count, 1, *g.lightClusterSet);
    primary.bindDescriptorSet(bind, count, 2, *session->getScopeTexelSet());
    primary.bindDescriptorSet(bind, count, 3, *session->getClusterLightSet());
    primary.bindDescriptorSet(bind, count, 4, *g.tileTexelSet);
    // Push constants are set again for this pipeline because the earlier call named another
    // pipeline's layout.
    primary.pushConstants(count, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof n, &n);
    dispatchLinear(primary, uint64_t(tiles.x) * tiles.y, maxGroups, 64); // an invocation per tile

    // The surface pixels some light can reach.
    bufferBarrier(primary, clusterBuffer, shaderReadWrite, shaderRead);
    bufferBarrier(primary, listBuffer, shaderWrite, shaderRead);
    // The search needs the emptied header from the reset pass and goes on to write the list, so it
    // waits with both kinds of access.
    bufferBarrier(primary, litBuffer, shaderWrite, shaderReadWrite);
    for (const Vk::Image* image : {&imageA, &imageB})
        primary.barrier(*image, compute, shaderRead, compute, shaderRead, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_GENERAL, color);
    // The finding and the adding passes read the same frame, clusters, lights and surfaces.
    const auto bindLightInputs = [&](const Vk::Pipeline& pipeline) {
        // Sets 0 to 4 are the same for both callers, which add their own from set 5 on; a change
        // to this numbering has to be made in both programs.
        primary.bindPipeline(bind, pipeline);
        primary.bindDescriptorSet(bind, pipeline, 0, *frameSet);
        primary.bindDescriptorSet(bind, pipeline, 1, *g.lightClusterTexelSet);
        primary.bindDescriptorSet(bind, pipeline, 2, *session->getClusterLightTexelSet());
        primary.bindDescriptorSet(bind, pipeline, 3, lights->getTexelSet());
        primary.bindDescriptorSet(bind, pipeline, 4, *g.floatTargets12Set);
    };
    // Each tile has 16 pixel rows, so 8160 tiles give 130560 invocations, or 2040 groups of 64.
    const Vk::Pipeline& find = *g.lightFindPipeline;
    bindLightInputs(find);
    primary.bindDescriptorSet(bind, find, 5, *g.litPixelSet);
    // An invocation a row of a tile.
    dispatchLinear(primary, uint64_t(tiles.x) * tiles.y * 16, maxGroups, 64);

    // Their light.
    primary.barrier(litBuffer, compute, shaderWrite, compute | indirect, shaderRead | VK_ACCESS_INDIRECT_COMMAND_READ_BIT);
    // The program adds to the light already in the image, so the terrain pass's colour writes must
    // be visible to its reads. Storage access also needs the general layout.
    primary.barrier(lightImage, attachment, attachmentWrite, compute, shaderReadWrite,
                    VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL, color);
    Vk::DescriptorSet& treeSet = window->getTree().getDescSet(drawer->getContext().cmdbuf());
    const Vk::Pipeline& apply = *g.lightApplyPipeline;
    bindLightInputs(apply);
    primary.bindDescriptorSet(bind, apply, 5, *g.lightTargetSet);
    primary.bindDescriptorSet(bind, apply, 6, treeSet);
    primary.bindDescriptorSet(bind, apply, 7, *BlockLoadingTasks::getVoxelPaletteDescSet());
    // The three group counts come from the first 12 bytes of the lit-pixel buffer, so the GPU sets
    // the amount of work and the host never reads it back. The barrier on that buffer above
    // includes the indirect stage for this reason.
    primary.dispatchIndirect(litBuffer, 0);

    // For the combine pass.
    primary.barrier(lightImage, compute, shaderWrite, fragment, shaderRead, VK_IMAGE_LAYOUT_GENERAL,
                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, color);
    // All three images end in the same layout as on the early return, so the combine pass need not
    // know which path was taken.
    for (const Vk::Image* image : {&imageA, &imageB})
        primary.barrier(*image, compute, shaderWrite, fragment, shaderRead, VK_IMAGE_LAYOUT_GENERAL,
                        VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, color);
}
