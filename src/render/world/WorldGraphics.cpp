/*
 * Makes and remakes the GPU objects that world frames are drawn with: targets, render passes,
 * pipelines and descriptor sets. The constructor makes what depends on the device alone, the set
 * layouts and two capability choices; the rest waits for prepare, which either rebuilds it all
 * through recreate or swaps just the pipelines whose specialisation constants have changed. The
 * sizes and constants last built for are kept in members, and prepare compares against them. The
 * device must be idle before an object is replaced. Within recreate, images come before views,
 * views before framebuffers and sets, passes before their pipelines, and the frame drawers last,
 * since they are handed this object.
 */
#include "render/world/WorldGraphics.h"

#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/BufferView.h"
#include "render/vk/DescriptorPool.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/DescriptorSetLayout.h"
#include "render/vk/Device.h"
#include "render/vk/Framebuffer.h"
#include "render/vk/Image.h"
#include "render/vk/ImageView.h"
#include "render/vk/Pipeline.h"
#include "render/vk/RenderPass.h"
#include "render/vk/Sampler.h"
#include "render/vk/ShaderModule.h"
#include "render/vk/Swapchain.h"
#include "render/world/FrameDrawer.h"
#include "render/world/FrameUniforms.h"
#include "core/Settings.h"
#include "screens/WorldDisplay.h"

namespace world_graphics {

using LayoutBuilder = Vk::DescriptorSetLayout::Builder;
// The frame's uniform buffer is set 0 of graphics and compute pipelines alike, so one layout has
// to be visible to all three stages.
constexpr VkShaderStageFlags stagesVFC =
    VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT | VK_SHADER_STAGE_COMPUTE_BIT;
constexpr VkShaderStageFlags stagesFC = VK_SHADER_STAGE_FRAGMENT_BIT | VK_SHADER_STAGE_COMPUTE_BIT;
// An sRGB format despite the short name: the device encodes on writing and decodes on sampling, so
// shaders see linear values. The particle target uses it, and the surface colour when the wider
// format is not supported.
constexpr VkFormat rgba8 = VK_FORMAT_R8G8B8A8_SRGB;
// The surface colours, linear in 16 bits: finer than sRGB bytes in the darks, and the software driver
// stores and loads them without encoding and decoding sRGB for every pixel. A device that cannot draw
// into that format (it is optional) keeps sRGB bytes.
VkFormat colorFormat(const Vk::Device& device) {
    // The list is in order of preference. Drawing, sampling and linear filtering are all asked
    // for, so a format that lacks one of them is passed over.
    return device.findSupportedFormat({VK_FORMAT_R16G16B16A16_UNORM, rgba8}, VK_IMAGE_TILING_OPTIMAL,
                                      VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT | VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT |
                                          VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT);
}
// The sun's glow, read only by the god rays: stored as it is, so that the software driver filters
// its many samples on the bytes themselves instead of decoding sRGB first.
constexpr VkFormat glow8 = VK_FORMAT_R8G8B8A8_UNORM;
// Sixteen bytes a pixel against the eight of a half-float target, which is why just one of the
// three float targets has it.
constexpr VkFormat rgba32f = VK_FORMAT_R32G32B32A32_SFLOAT;
// The float targets: the normal (image A) and the light sums need no more than half floats, which
// halve what the software driver writes and reads of them; the position (image B), which far
// surfaces need to the fraction of a voxel, keeps full floats.
constexpr std::array<VkFormat, 3> floatFormats = {VK_FORMAT_R16G16B16A16_SFLOAT, rgba32f,
                                                  VK_FORMAT_R16G16B16A16_SFLOAT};
// The combined picture that only the anti-alias pass reads: linear half floats keep more than sRGB
// bytes do, without the software driver encoding every pixel and decoding each of its filter's texels.
constexpr VkFormat picture16f = VK_FORMAT_R16G16B16A16_SFLOAT;
// For a target that one pass draws and a later one samples. Targets that compute programs also
// write add the storage bit themselves.
constexpr VkImageUsageFlags sampledColor = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;

// Vulkan allows no image with a zero side, so callers that size a target by the window raise each
// side to at least 1 first.
std::shared_ptr<Vk::Image> makeTarget(const std::shared_ptr<Vk::Device>& device, glm::uvec2 size, VkFormat format,
                                      VkImageUsageFlags usage) {
    return std::make_shared<Vk::Image>(device, VK_IMAGE_TYPE_2D, size.x, size.y, format, usage,
                                       VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
}

// The aspect must suit the image's format: the default fits the colour targets, and the depth
// image passes its own.
std::shared_ptr<Vk::ImageView> makeView(const std::shared_ptr<Vk::Device>& device,
                                        const std::shared_ptr<Vk::Image>& image,
                                        VkImageAspectFlags aspect = VK_IMAGE_ASPECT_COLOR_BIT) {
    return std::make_shared<Vk::ImageView>(device, image, VK_IMAGE_VIEW_TYPE_2D, aspect);
}

// A set of two bindings, 0 and 1, of the given types, both for the same stages.
std::shared_ptr<Vk::DescriptorSetLayout> pairLayout(const std::shared_ptr<Vk::Device>& device, VkDescriptorType first,
                                                    VkDescriptorType second, VkShaderStageFlags stages) {
    return LayoutBuilder().addBinding(0, first, 1, stages).addBinding(1, second, 1, stages).build(device);
}

// A full-screen program's pipeline: one non-blended attachment, no culling.
std::shared_ptr<Vk::Pipeline> makeScreenPipeline(const std::shared_ptr<Vk::Device>& device,
                                                 const std::shared_ptr<Vk::RenderPass>& pass,
                                                 const Vk::ShaderModule& vertex, const Vk::ShaderModule& fragment,
                                                 std::initializer_list<std::shared_ptr<Vk::DescriptorSetLayout>> sets,
                                                 const std::vector<uint32_t>& fragmentConstants = {}) {
    // The caller keeps the GPU off any pipeline it replaces with the result. The vertex and
    // fragment modules are just borrowed for the build.
    Vk::Pipeline::GraphicsBuilder builder;
    builder.addShaderStage(VK_SHADER_STAGE_VERTEX_BIT, vertex)
        .addShaderStage(VK_SHADER_STAGE_FRAGMENT_BIT, fragment);
    // A value's place in the list decides which constant it sets. With an empty list the shader
    // keeps the defaults written in it, as the anti-alias program does.
    if (!fragmentConstants.empty()) builder.setSpecializationConstants(VK_SHADER_STAGE_FRAGMENT_BIT, fragmentConstants);
    // Viewport and scissor are dynamic, so the pipeline holds no size, but a command buffer must
    // set both before it draws.
    builder.addDynamicState(VK_DYNAMIC_STATE_VIEWPORT)
        .addDynamicState(VK_DYNAMIC_STATE_SCISSOR)
        .addNonBlendedAttachment()
        .setCullMode(VK_CULL_MODE_NONE);
    // The order given is the order of the set numbers: the first layout is set 0, the second set
    // 1, and the shaders must agree.
    for (const auto& set : sets) builder.addDescriptorSetLayout(set);
    return builder.build(device, pass);
}

} // namespace world_graphics


WorldGraphics::WorldGraphics(std::shared_ptr<Vk::Device> device) : device(std::move(device)) {
    // The parameter has the member's name and is empty after the move, so the body has to go
    // through this->device.
    const auto& d = this->device;
    const Vk::Device::SubgroupProperties& subgroups = d->getSubgroupProperties();
    // Kept apart from the value the terrain pipelines were built with, so that prepare notices a
    // later change and rebuilds them.
    occlusionSharing = occlusionSharingFor(subgroups.size, subgroups.stages, subgroups.operations);
    // The model pipeline's set 1; the loading screen makes it first, a screen made without one here.
    if (!WorldDisplay::modelDescriptorSetLayout) WorldDisplay::initStaticObjects();
    frameLayout = world_graphics::LayoutBuilder().addBinding(0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, world_graphics::stagesVFC).build(d);
    // Two storage images: the normal and position targets that the tile-depth and lighting
    // programs take as one set.
    storagePairLayout = world_graphics::pairLayout(d, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE,
                                                   world_graphics::stagesFC);
    // Shared by three programs at different set numbers: set 2 of the terrain pipelines, set 0 of
    // the combine and god-ray pipelines. A change here touches all of them, and the combine pool
    // is sized for two sets of this layout.
    skySetLayout =
        world_graphics::LayoutBuilder()
            .addBinding(0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT)
            .addBinding(1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT)
            .addBinding(2, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT)
            .build(d);
    antiAliasInputLayout =
        world_graphics::LayoutBuilder().addBinding(0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT).build(d);
    world_graphics::LayoutBuilder inputs;
    // Bindings 0 to 6 are filled in recreate in this order: colour, light, particles, normal,
    // position, glow, god rays. The loop's bound, those writes and the shader have to change
    // together.
    for (uint32_t binding = 0; binding < 7; ++binding)
        inputs.addBinding(binding, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_FRAGMENT_BIT);
    inputs.addBinding(7, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, 1, VK_SHADER_STAGE_FRAGMENT_BIT); // the glow's box
    combineInputsLayout = inputs.build(d);
    // The glow and the box round its lit texels.
    godRayInputLayout = world_graphics::pairLayout(d, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER,
                                                   VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, VK_SHADER_STAGE_FRAGMENT_BIT);
    // The compute side of the box: it samples the glow and writes the result through a storage
    // binding, while the god-ray and combine programs read the same buffer as texels.
    glowBoxLayout = world_graphics::pairLayout(d, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                               VK_SHADER_STAGE_COMPUTE_BIT);
    // One storage buffer for compute alone. The light clusters and the list of lit pixels both use
    // it, so Vulkan cannot tell their sets apart if they are bound in each other's place.
    computeBufferLayout =
        world_graphics::LayoutBuilder().addBinding(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT).build(d);
    // Image and buffer share a set because lightApply already takes eight sets with them joined;
    // apart they would make nine.
    lightTargetLayout = world_graphics::pairLayout(d, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                                   VK_SHADER_STAGE_COMPUTE_BIT);
    // Two texel buffers for the terrain program: the block tints' records and tables; the column tops
    // and the rays' starts (the software driver reads a storage buffer one pixel at a time).
    fragmentTexelPairLayout = world_graphics::pairLayout(d, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER,
                                                         VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, VK_SHADER_STAGE_FRAGMENT_BIT);
    // The column tops and the rays' starts: the terrain pass's vertex program reads the starts too.
    terrainStartTexelLayout = world_graphics::pairLayout(d, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER,
                                                         VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER,
                                                         VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT);
    const VkPhysicalDeviceLimits& limits = d->getProperties().limits;
    // The second entry of the range is the greatest point size, and without the largePoints
    // feature only size 1 may be drawn. A limit of 64 with the feature gives true; a limit of 8,
    // or no feature, gives false, and the terrain blocks are then drawn as triangles.
    pointBlocks = d->getFeatures().largePoints && limits.pointSizeRange[1] >= 16.0f;
}

// The drawers are let go here in the body, while the members of the object they were handed still
// exist.
WorldGraphics::~WorldGraphics() {
    // Drawers exist only after a recreate, so without them no frame can be in flight and there is
    // nothing to wait for.
    if (frameDrawers[0] || frameDrawers[1]) device->waitIdle();
    frameDrawers[1].reset();
    frameDrawers[0].reset();
}

// Needs terrainPass to exist and the GPU to be idle, since assigning the new pipelines may free
// the old ones. prepare waits before it calls this, and recreate has waited at its start.
void WorldGraphics::buildTerrainPipeline() {
    // These three members record what the pipelines are built for. prepare compares them with the
    // current values, so an input of the constants that is not recorded here would never trigger a
    // rebuild.
    terrainFeatures = featureBits();
    terrainOcclusionSharing = occlusionSharing;
    terrainPointBlocks = pointBlocks;
    // One program in two variants (its third specialisation constant), each drawing its own blocks
    // (terrain.vert) and writing the depth itself: the terrain and the sky of the blocks whose rays
    // all end without meeting anything.
    enum Variant : uint32_t { terrain = 0, sky = 1 };
    // Both variants come from the same two modules and differ in the third constant alone, so
    // their sets, attachments and pass stay interchangeable and a frame can switch between them
    // without binding its sets again.
    auto variant = [&](Variant which) {
        // Order counts: features, occlusion sharing, variant, point blocks. Both stages get the
        // whole list, so the vertex program that picks the blocks and the fragment program that
        // shades them cannot disagree.
        const std::vector<uint32_t> constants = {terrainFeatures, uint32_t(occlusionSharing), uint32_t(which),
                                                 terrainPointBlocks ? 1u : 0u};
        Vk::Pipeline::GraphicsBuilder builder;
        builder.addShaderStage(VK_SHADER_STAGE_VERTEX_BIT, *Vk::ShaderModule::vert_terrain)
            .addShaderStage(VK_SHADER_STAGE_FRAGMENT_BIT, *Vk::ShaderModule::frag_terrain)
            .setSpecializationConstants(VK_SHADER_STAGE_VERTEX_BIT, constants)
            .setSpecializationConstants(VK_SHADER_STAGE_FRAGMENT_BIT, constants)
            .setTopology(terrainPointBlocks ? VK_PRIMITIVE_TOPOLOGY_POINT_LIST : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST)
            .addDynamicState(VK_DYNAMIC_STATE_VIEWPORT)
            .addDynamicState(VK_DYNAMIC_STATE_SCISSOR)
            .addDescriptorSetLayout(frameLayout)
            .addDescriptorSetLayout(GraphicsContext::texelDescriptorSetLayout)
            .addDescriptorSetLayout(skySetLayout)
            .addDescriptorSetLayout(GraphicsContext::voxelPaletteDescriptorSetLayout)
            .addDescriptorSetLayout(fragmentTexelPairLayout) // the block tints
            .addDescriptorSetLayout(terrainStartTexelLayout) // the column tops and the rays' starts
            .enableDepthWrite()
            .setCullMode(VK_CULL_MODE_NONE);
        // One blend state for each colour target of terrainPass: the colour, three float targets
        // and the glow. Vulkan wants this count to equal the pass's.
        for (int i = 0; i < 5; ++i) builder.addNonBlendedAttachment();
        return builder.build(device, terrainPass);
    };
    terrainPipeline = variant(terrain);
    terrainSkyPipeline = variant(sky);
}

// Needs presentPass, intermediatePass and godRayPass, and an idle GPU, as it replaces nine
// pipelines: eight for combining and one for the god rays.
void WorldGraphics::buildCombinePipelines() {
    // Recorded first and then read for the constants, so what prepare compares is exactly what the
    // pipelines were built with.
    combineBuiltFor = combineConstants();
    const std::vector<uint32_t> constants = {uint32_t(combineBuiltFor.viewMode), uint32_t(combineBuiltFor.godRaySamples),
                                             uint32_t(combineBuiltFor.godRayDirect)};
    const auto& vertex = *Vk::ShaderModule::vert_combine;
    // All eight combinations are built ahead, so a frame picks one by index and need not build a
    // pipeline when particles or rays come and go.
    for (const bool fxaa : {false, true})
        for (const bool particles : {false, true})
            for (const bool rays : {false, true}) {
                // A copy of the three shared constants with two switches added at the end. With
                // particles and no rays the list ends in 1, 0, so the particle switch is constant
                // 3 and the ray switch constant 4.
                std::vector<uint32_t> reads = constants;
                reads.push_back(particles ? 1u : 0u);
                reads.push_back(rays ? 1u : 0u);
                // With anti-aliasing the picture goes to the intermediate target, which that pass
                // then samples; without it, straight to the swapchain image. The two passes differ
                // in attachment format, so a pipeline built for one cannot serve the other.
                combinePipelines[fxaa][particles][rays] =
                    world_graphics::makeScreenPipeline(device, fxaa ? intermediatePass : presentPass, vertex,
                                                       *Vk::ShaderModule::frag_combine,
                                                       {skySetLayout, combineInputsLayout}, reads);
            }
    // Takes the three shared constants without the two switches, so both programs split the
    // samples by the same numbers.
    godRayPipeline = world_graphics::makeScreenPipeline(device, godRayPass, vertex, *Vk::ShaderModule::frag_godRays,
                                                        {skySetLayout, godRayInputLayout}, constants);
}

WorldGraphics::OcclusionSharing WorldGraphics::occlusionSharingFor(uint32_t subgroupSize, VkShaderStageFlags stages,
                                                                   VkSubgroupFeatureFlags operations) {
    // Windows of eight lanes: a smaller subgroup would leave rays out.
    constexpr VkSubgroupFeatureFlags needed =
        VK_SUBGROUP_FEATURE_BASIC_BIT | VK_SUBGROUP_FEATURE_BALLOT_BIT | VK_SUBGROUP_FEATURE_SHUFFLE_BIT;
    // All three operations are needed, and in the fragment stage. Size 8 with all of them gives
    // lanes; size 4, or size 16 without shuffle, falls back to quad.
    const bool lanes = subgroupSize >= 8 && (stages & VK_SHADER_STAGE_FRAGMENT_BIT) != 0 && (operations & needed) == needed;
    return lanes ? OcclusionSharing::lanes : OcclusionSharing::quad;
}

// Gathers the settings the combine and god-ray programs are specialised for. prepare calls it to
// find a change and buildCombinePipelines to record one, so the clamping is the same in both.
WorldGraphics::CombineConstants WorldGraphics::combineConstants() const {
    // Clamped before the comparison too: moving the setting from 120 to 150 leaves it at 100 and
    // rebuilds nothing.
    const int32_t samples = std::clamp(settings.godRaySamples, 0, 100);
    // The third value is the number of samples the combine pass takes itself. At full rate that is
    // all of them; otherwise at most directGodRaySamples, so a setting below that bound is taken
    // whole.
    return {displayValues.value, samples, fullRateGodRays ? samples : std::min(samples, directGodRaySamples)};
}

// The two display switches take bits 3 and 4, so both on add 24. The bits are joined by OR, so
// those from the settings must stay within 0 to 2 or they would merge with the switches.
uint32_t WorldGraphics::featureBits() const {
    return FrameUniforms::settingsFeatureBits(settings.ambientOcclusion, settings.shadows, settings.specularLighting) |
           (displayValues.switch1 ? 8u : 0u) | (displayValues.switch2 ? 16u : 0u);
}

// Counted from the render extent, not the window, so it means something only once recreate has set
// that. The per-tile buffers are sized by it.
glm::uvec2 WorldGraphics::getTiles() const { return FrameUniforms::tilesOf(renderExtent); }

// To be called ahead of drawing. True means that the targets, passes, sets and drawers are all
// new, so whatever a caller derived from the old ones is out of date.
bool WorldGraphics::prepare(GraphicsContext& context, WorldDisplay& display, glm::uvec2 extent, uint32_t newPercent) {
    // recreate drops the drawers before it replaces a target and makes them again as its last
    // step, so a drawer here means that the objects before it were built.
    const bool built = frameDrawers[0] != nullptr;
    // A window without area, such as a minimised one, keeps the old objects. This has to come
    // before the comparison, or a zero size would reach recreate and ask for empty images.
    if (extent.x == 0 || extent.y == 0) return false;
    if (built && extent == swapchainExtent && newPercent == percent) {
        if (featureBits() != terrainFeatures || occlusionSharing != terrainOcclusionSharing ||
            pointBlocks != terrainPointBlocks) {
            // A feature switched on or off: the terrain program built for the new set.
            device->waitIdle();
            // The wait comes first because a submitted frame may still be using the pipelines that
            // this call lets go.
            buildTerrainPipeline();
        }
        // Checked apart from the terrain's features, so one call may rebuild both groups, and a
        // change in the god rays leaves the terrain pipelines alone.
        if (combineConstants() != combineBuiltFor) {
            device->waitIdle();
            buildCombinePipelines();
        }
        // Also the answer when pipelines were swapped: the targets, passes and sets are the same
        // objects as before.
        return false;
    }
    // Reached on the first call and whenever the extent or the percentage differs from the last
    // build.
    recreate(context, display, extent, newPercent);
    return true;
}

// Replaces everything that depends on size, format or percentage. The order of the steps matters,
// because each object is built from members assigned above it.
void WorldGraphics::recreate(GraphicsContext& context, WorldDisplay& display, glm::uvec2 extent, uint32_t newPercent) {
    // The sizes are stored before anything is made, since getTiles and the targets below read
    // them, and the next prepare compares against them.
    swapchainExtent = extent;
    percent = newPercent;
    renderExtent = FrameUniforms::renderExtentOf(extent, newPercent);
    // The window's sides are signed. Without the max, -1 would turn into 4294967295 when cast.
    windowExtent = {static_cast<uint32_t>(std::max(context.getWindowWidth(), 0)),
                    static_cast<uint32_t>(std::max(context.getWindowHeight(), 0))};
    // Every assignment below may free an object that a submitted frame uses, so the GPU has to
    // finish first.
    device->waitIdle();
    // The drawers go before the targets, passes and pools that they were built upon.
    frameDrawers[1].reset();
    frameDrawers[0].reset();
    const auto& d = device;
    // No pass tests a stencil: the depth alone, which the software driver stores in half the bytes.
    const VkFormat depthFormat = d->findDepthFormat();
    const VkFormat colorFormat = world_graphics::colorFormat(*d);
    // The format found may still carry a stencil part. The depth view then names both aspects.
    const bool depthHasStencil =
        depthFormat == VK_FORMAT_D32_SFLOAT_S8_UINT || depthFormat == VK_FORMAT_D24_UNORM_S8_UINT;

    // Rows 1 to 5: the images first, then their views.
    const VkImageUsageFlags floatUsage =
        world_graphics::sampledColor | VK_IMAGE_USAGE_STORAGE_BIT;
    // No storage use: the compute programs are bound the float targets, not this one, and an sRGB
    // fallback format often cannot be a storage image.
    colorImage = world_graphics::makeTarget(d, renderExtent, colorFormat, world_graphics::sampledColor);
    // The loop indexes both arrays with one counter, so a target added to one of them without the
    // other stops the build here.
    static_assert(std::tuple_size_v<decltype(floatImages)> == world_graphics::floatFormats.size());
    for (size_t i = 0; i < floatImages.size(); ++i)
        floatImages[i] = world_graphics::makeTarget(d, renderExtent, world_graphics::floatFormats[i], floatUsage);
    // An attachment and nothing else: none of the sets made here binds it, so shaders work from
    // the float targets and the tile depths.
    depthImage = world_graphics::makeTarget(d, renderExtent, depthFormat, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT);
    particleImage = world_graphics::makeTarget(d, renderExtent, world_graphics::rgba8, world_graphics::sampledColor);
    // A new image has undefined contents, so a note that the old one had been cleared must not
    // carry over.
    particleImageClear = false;
    extraImage = world_graphics::makeTarget(d, renderExtent, world_graphics::glow8, world_graphics::sampledColor);
    colorView = world_graphics::makeView(d, colorImage);
    for (size_t i = 0; i < 3; ++i) floatViews[i] = world_graphics::makeView(d, floatImages[i]);
    depthView = world_graphics::makeView(
        d, depthImage, VK_IMAGE_ASPECT_DEPTH_BIT | (depthHasStencil ? VK_IMAGE_ASPECT_STENCIL_BIT : 0));
    particleView = world_graphics::makeView(d, particleImage);
    extraView = world_graphics::makeView(d, extraImage);

    // Rows 6 and 7: the light clusters and the tile depths.
    const glm::uvec2 tiles = getTiles();
    // Widened before multiplying, so the product and the buffer sizes taken from it are worked out
    // in 64 bits.
    const VkDeviceSize tileCount = VkDeviceSize(tiles.x) * tiles.y;
    // Three storage buffers in three sets: the light clusters, the tile depths and the lit pixels.
    // A further set from this pool needs both numbers raised.
    bufferPool = std::make_shared<Vk::DescriptorPool>(d, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 3, 3);
    // 384 bytes a tile and 64 more, so 100 tiles take 38464 bytes. Compute programs write it as a
    // storage buffer and read it back as texels, hence both uses.
    lightClusterBuffer = std::make_shared<Vk::Buffer>(
        d, tileCount * 384 + 64, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT,
        VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    lightClusterSet = std::make_shared<Vk::DescriptorSet>(d, bufferPool, computeBufferLayout);
    lightClusterSet->setStorageBuffer(0, *lightClusterBuffer, 0, lightClusterBuffer->getSize());
    // A texel is two 32-bit words, eight bytes, so a tile's 384 bytes are 48 texels.
    lightClusterView = Vk::BufferView::wholeTexels(d, lightClusterBuffer, VK_FORMAT_R32G32_UINT, 8);
    // One texel set for the light clusters and one for the tile depths.
    texelPool = std::make_shared<Vk::DescriptorPool>(d, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, 2, 2);
    lightClusterTexelSet = std::make_shared<Vk::DescriptorSet>(d, texelPool, GraphicsContext::texelDescriptorSetLayout);
    lightClusterTexelSet->setUniformTexelBuffer(0, *lightClusterView);
    // The farthest surface's depth of every tile, then the nearest's.
    tileBuffer = std::make_shared<Vk::Buffer>(d, tileCount * 8,
                                              VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT,
                                              VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // Uses the shared array layout where its neighbours use computeBufferLayout, so the pipelines
    // that bind this set must name that layout in its place.
    tileSet = std::make_shared<Vk::DescriptorSet>(d, bufferPool, GraphicsContext::arrayDescriptorSetLayout);
    tileSet->setStorageBuffer(0, *tileBuffer, 0, tileBuffer->getSize());
    // One float a texel, the two halves one after the other: with 100 tiles, tile 5 has its
    // farthest depth in texel 5 and its nearest in texel 105.
    tileView = Vk::BufferView::wholeTexels(d, tileBuffer, VK_FORMAT_R32_SFLOAT, 4);
    tileTexelSet = std::make_shared<Vk::DescriptorSet>(d, texelPool, GraphicsContext::texelDescriptorSetLayout);
    tileTexelSet->setUniformTexelBuffer(0, *tileView);
    // The pixels some light reaches: the indirect dispatch's group counts and the pixel count, then a word a pixel.
    litPixelBuffer = std::make_shared<Vk::Buffer>(
        d, 16 + VkDeviceSize(renderExtent.x) * renderExtent.y * 4,
        VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // The buffer has a word for every pixel, so the list cannot overflow even if light reaches
    // them all: at 1920 by 1080 it takes 16 + 8294400 bytes.
    litPixelSet = std::make_shared<Vk::DescriptorSet>(d, bufferPool, computeBufferLayout);
    litPixelSet->setStorageBuffer(0, *litPixelBuffer, 0, litPixelBuffer->getSize());

    // The lighting programs.
    const auto& array = GraphicsContext::arrayDescriptorSetLayout;
    // Through these layouts the lighting programs read as texels what others write as storage. A
    // barrier has to stand between the write and the read, since the two bindings are the same
    // memory.
    const auto& texels = GraphicsContext::texelDescriptorSetLayout;
    tileDepthPipeline = Vk::Pipeline::ComputeBuilder()
                            .addDescriptorSetLayout(frameLayout)
                            .addDescriptorSetLayout(storagePairLayout)
                            .addDescriptorSetLayout(array)
                            .build(d, *Vk::ShaderModule::comp_tileDepth);
    // Sets 1 and 2 have one and the same layout, so binding them the wrong way round raises no
    // Vulkan error; the order must be kept by hand.
    lightClusterResetPipeline = Vk::Pipeline::ComputeBuilder()
                                    .addDescriptorSetLayout(frameLayout)
                                    .addDescriptorSetLayout(computeBufferLayout)
                                    .addDescriptorSetLayout(computeBufferLayout)
                                    .build(d, *Vk::ShaderModule::comp_lightClusterReset);
    lightScopesPipeline = Vk::Pipeline::ComputeBuilder()
                              .addDescriptorSetLayout(frameLayout)
                              .addDescriptorSetLayout(texels)
                              .addDescriptorSetLayout(array)
                              .addDescriptorSetLayout(computeBufferLayout)
                              .addDescriptorSetLayout(texels)
                              .addPushConstantRange(0, 4, VK_SHADER_STAGE_COMPUTE_BIT)
                              .build(d, *Vk::ShaderModule::comp_lightScopes);
    // The same five layouts as lightScopes in another order. From set 1 on the two pipelines are
    // not compatible, so sets bound for one have to be bound again for the other.
    lightCountPipeline = Vk::Pipeline::ComputeBuilder()
                             .addDescriptorSetLayout(frameLayout)
                             .addDescriptorSetLayout(computeBufferLayout)
                             .addDescriptorSetLayout(texels)
                             .addDescriptorSetLayout(array)
                             .addDescriptorSetLayout(texels)
                             .addPushConstantRange(0, 4, VK_SHADER_STAGE_COMPUTE_BIT)
                             .build(d, *Vk::ShaderModule::comp_lightCount);
    // Eight sets, the most that may be counted on here, so a new input has to join an existing
    // set.
    lightApplyPipeline = Vk::Pipeline::ComputeBuilder()
                             .addDescriptorSetLayout(frameLayout)
                             .addDescriptorSetLayout(texels)
                             .addDescriptorSetLayout(texels)
                             .addDescriptorSetLayout(texels)
                             .addDescriptorSetLayout(storagePairLayout)
                             .addDescriptorSetLayout(lightTargetLayout)
                             .addDescriptorSetLayout(GraphicsContext::texelDescriptorSetLayout)
                             .addDescriptorSetLayout(GraphicsContext::voxelPaletteDescriptorSetLayout)
                             .build(d, *Vk::ShaderModule::comp_lightApply);
    // Its first five layouts equal those of lightApply, so sets 0 to 4 can stay bound between the
    // two; set 5 differs.
    lightFindPipeline = Vk::Pipeline::ComputeBuilder()
                            .addDescriptorSetLayout(frameLayout)
                            .addDescriptorSetLayout(texels)
                            .addDescriptorSetLayout(texels)
                            .addDescriptorSetLayout(texels)
                            .addDescriptorSetLayout(storagePairLayout)
                            .addDescriptorSetLayout(computeBufferLayout)
                            .build(d, *Vk::ShaderModule::comp_lightFind);

    // Rows 9 and 10: the float targets as storage images.
    // The light image with the list of the pixels to light (the devices may bind no more than eight sets).
    lightTargetPool = std::make_shared<Vk::DescriptorPool>(
        d, std::vector<VkDescriptorPoolSize>{{VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1}, {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1}},
        1);
    lightTargetSet = std::make_shared<Vk::DescriptorSet>(d, lightTargetPool, lightTargetLayout);
    // The third float target, the light sums, is the image lightApply writes; the list beside it
    // says which pixels to visit.
    lightTargetSet->setStorageImage(0, *floatViews[2]);
    lightTargetSet->setStorageBuffer(1, *litPixelBuffer, 0, litPixelBuffer->getSize());
    storageImagePool2 = std::make_shared<Vk::DescriptorPool>(d, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 2, 1);
    // Storage images are accessed in the general layout, but the terrain and model passes leave
    // these in the attachment layout, so a transition has to come before a compute program uses
    // the set.
    floatTargets12Set = std::make_shared<Vk::DescriptorSet>(d, storageImagePool2, storagePairLayout);
    floatTargets12Set->setStorageImage(0, *floatViews[0]);
    floatTargets12Set->setStorageImage(1, *floatViews[1]);

    // Row 12: the particle pass, cleared every frame.
    particlePass = Vk::RenderPass::Builder()
                       .addColorAttachment(world_graphics::rgba8, VK_ATTACHMENT_LOAD_OP_CLEAR, VK_ATTACHMENT_STORE_OP_STORE,
                                           VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL)
                       .addDepthAttachment(depthFormat, VK_ATTACHMENT_LOAD_OP_LOAD, VK_ATTACHMENT_STORE_OP_STORE,
                                           VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                                           VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL)
                       .build(d);
    // Shares the depth image with the terrain and model passes and loads what they stored, so it
    // must run after them. The views stand in the order the attachments were added.
    particleFramebuffer = std::make_shared<Vk::Framebuffer>(
        d, particlePass, std::vector<std::shared_ptr<Vk::ImageView>>{particleView, depthView}, renderExtent.x,
        renderExtent.y);
    // Depth is tested but not written, and blending adds up. Surfaces hide the particles behind
    // them, while particles do not hide each other and can be drawn in any order.
    particlePipeline = Vk::Pipeline::GraphicsBuilder()
                           .addShaderStage(VK_SHADER_STAGE_VERTEX_BIT, *Vk::ShaderModule::vert_particles)
                           .addShaderStage(VK_SHADER_STAGE_FRAGMENT_BIT, *Vk::ShaderModule::frag_particles)
                           .addDynamicState(VK_DYNAMIC_STATE_VIEWPORT)
                           .addDynamicState(VK_DYNAMIC_STATE_SCISSOR)
                           .addDescriptorSetLayout(frameLayout)
                           .addDescriptorSetLayout(GraphicsContext::arrayDescriptorSetLayout)
                           .addAdditiveBlendedAttachment()
                           .enableDepthTest()
                           .setFrontFace(VK_FRONT_FACE_CLOCKWISE)
                           .build(d, particlePass);

    // Row 13: the terrain pass.
    Vk::RenderPass::Builder terrain;
    // The old contents are dropped, so the terrain and sky variants must between them cover every
    // pixel; one that both missed would be undefined.
    terrain.addColorAttachment(colorFormat, VK_ATTACHMENT_LOAD_OP_DONT_CARE, VK_ATTACHMENT_STORE_OP_STORE,
                               VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    for (VkFormat format : world_graphics::floatFormats)
        terrain.addColorAttachment(format, VK_ATTACHMENT_LOAD_OP_DONT_CARE, VK_ATTACHMENT_STORE_OP_STORE,
                                   VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    // The only colour target to end ready for sampling, because the model pass, which draws next
    // into the others, has no glow attachment.
    terrain.addColorAttachment(world_graphics::glow8, VK_ATTACHMENT_LOAD_OP_DONT_CARE, VK_ATTACHMENT_STORE_OP_STORE,
                               VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    // The terrain programs write every pixel's depth.
    terrain.addDepthAttachment(depthFormat, VK_ATTACHMENT_LOAD_OP_DONT_CARE, VK_ATTACHMENT_STORE_OP_STORE,
                               VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    terrainPass = terrain.build(d);
    // The views must follow the order in which the attachments were added: colour, normal,
    // position, light, glow, depth.
    terrainFramebuffer = std::make_shared<Vk::Framebuffer>(
        d, terrainPass,
        std::vector<std::shared_ptr<Vk::ImageView>>{colorView, floatViews[0], floatViews[1], floatViews[2], extraView,
                                                    depthView},
        renderExtent.x, renderExtent.y);
    // Has to follow the pass, which both variants are built against.
    buildTerrainPipeline();
    // Works out the rays' starts from the node texels and the voxel palette. Its eight bytes of
    // push constants must be set before the dispatch.
    terrainStartPipeline = Vk::Pipeline::ComputeBuilder()
                               .addDescriptorSetLayout(frameLayout)
                               .addDescriptorSetLayout(GraphicsContext::texelDescriptorSetLayout)
                               .addDescriptorSetLayout(GraphicsContext::voxelPaletteDescriptorSetLayout)
                               .addDescriptorSetLayout(GraphicsContext::arrayDescriptorSetLayout)
                               .addPushConstantRange(0, 8, VK_SHADER_STAGE_COMPUTE_BIT)
                               .build(d, *Vk::ShaderModule::comp_terrainStart);

    // Row 14: the model pass draws over the terrain's targets. Its colour
    // targets stay in the attachment layout: the frame drawer hands the colour
    // over afterwards and the lighting stage moves the float targets itself.
    Vk::RenderPass::Builder model;
    // Loads what the terrain pass stored. The starting layouts here have to equal that pass's
    // final ones, so the two change together.
    model.addColorAttachment(colorFormat, VK_ATTACHMENT_LOAD_OP_LOAD, VK_ATTACHMENT_STORE_OP_STORE,
                             VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    for (VkFormat format : world_graphics::floatFormats)
        model.addColorAttachment(format, VK_ATTACHMENT_LOAD_OP_LOAD, VK_ATTACHMENT_STORE_OP_STORE,
                                 VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    model.addDepthAttachment(depthFormat, VK_ATTACHMENT_LOAD_OP_LOAD, VK_ATTACHMENT_STORE_OP_STORE,
                             VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL,
                             VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    modelPass = model.build(d);
    // The terrain's views without the glow, in the order of this pass's attachments.
    modelFramebuffer = std::make_shared<Vk::Framebuffer>(
        d, modelPass,
        std::vector<std::shared_ptr<Vk::ImageView>>{colorView, floatViews[0], floatViews[1], floatViews[2], depthView},
        renderExtent.x, renderExtent.y);
    Vk::Pipeline::GraphicsBuilder modelBuilder;
    // Unlike the particles, models both test and write depth, so they hide each other and whatever
    // is drawn later. Their front faces wind counter-clockwise, those of the particles clockwise.
    modelBuilder.addShaderStage(VK_SHADER_STAGE_VERTEX_BIT, *Vk::ShaderModule::vert_model)
        .addShaderStage(VK_SHADER_STAGE_FRAGMENT_BIT, *Vk::ShaderModule::frag_model)
        .addDynamicState(VK_DYNAMIC_STATE_VIEWPORT)
        .addDynamicState(VK_DYNAMIC_STATE_SCISSOR)
        .addDescriptorSetLayout(frameLayout)
        .addDescriptorSetLayout(WorldDisplay::modelDescriptorSetLayout)
        .addDescriptorSetLayout(GraphicsContext::arrayDescriptorSetLayout) // the frame's model instances
        .enableDepthTest()
        .enableDepthWrite()
        .setFrontFace(VK_FRONT_FACE_COUNTER_CLOCKWISE);
    // Four blend states, the colour and three float targets: one fewer than the terrain, as the
    // glow is not drawn here.
    for (int i = 0; i < 4; ++i) modelBuilder.addNonBlendedAttachment();
    modelPipeline = modelBuilder.build(d, modelPass);

    // Rows 15 to 17: the present and intermediate passes and the combine pipelines.
    const VkFormat swapFormat = context.swapchain().getImageFormat();
    // Leaves the swapchain image in the attachment layout, not the present one, so more can be
    // drawn over it and a transition has to follow before it is shown.
    presentPass = Vk::RenderPass::Builder()
                      .addColorAttachment(swapFormat, VK_ATTACHMENT_LOAD_OP_DONT_CARE, VK_ATTACHMENT_STORE_OP_STORE,
                                          VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL)
                      .build(d);
    // Ends in the read-only layout, ready for the anti-alias pass to sample.
    intermediatePass = Vk::RenderPass::Builder()
                           .addColorAttachment(world_graphics::picture16f, VK_ATTACHMENT_LOAD_OP_DONT_CARE, VK_ATTACHMENT_STORE_OP_STORE,
                                               VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL)
                           .build(d);

    // The god-ray target, cleared when the combine pass takes every sample itself.
    const glm::uvec2 window1 = {std::max(windowExtent.x, 1u), std::max(windowExtent.y, 1u)};
    // Divides rounding up, so the last partial block of window pixels is covered: with a scale of
    // 4, a width of 1921 gives (1921 + 3) / 4 = 481. As each side is at least 1, so is the result.
    godRayExtent = (window1 + (godRayScale - 1)) / godRayScale;
    godRayImage = world_graphics::makeTarget(d, godRayExtent, VK_FORMAT_R16G16B16A16_SFLOAT, world_graphics::sampledColor);
    godRayView = world_graphics::makeView(d, godRayImage);
    godRayPass = Vk::RenderPass::Builder()
                     .addColorAttachment(VK_FORMAT_R16G16B16A16_SFLOAT, VK_ATTACHMENT_LOAD_OP_CLEAR, VK_ATTACHMENT_STORE_OP_STORE,
                                         VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL)
                     .build(d);
    godRayFramebuffer = std::make_shared<Vk::Framebuffer>(
        d, godRayPass, std::vector<std::shared_ptr<Vk::ImageView>>{godRayView}, godRayExtent.x, godRayExtent.y);
    // Only now do all three passes exist that these pipelines are built for.
    buildCombinePipelines();
    // The box round the glow's lit texels, found before the god rays: four words, zeroed each frame,
    // and the draws that follow from it.
    glowBoxBuffer = std::make_shared<Vk::Buffer>(d, glowDrawOffset + 2 * glowDrawSize,
                                                 VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT |
                                                     VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT,
                                                 VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // Texels of four words, so texel 0 is the whole box in one fetch. The draws begin at
    // glowDrawOffset in the same buffer.
    glowBoxView = Vk::BufferView::wholeTexels(d, glowBoxBuffer, VK_FORMAT_R32G32B32A32_UINT, 16);
    godRayInputPool = std::make_shared<Vk::DescriptorPool>(
        d,
        std::vector<VkDescriptorPoolSize>{{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 2},
                                          {VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, 1},
                                          {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1}},
        2);
    // This set and the next share a pool that holds exactly their descriptors: two samplers, one
    // texel buffer and one storage buffer.
    godRayInputSet = std::make_shared<Vk::DescriptorSet>(d, godRayInputPool, godRayInputLayout);
    godRayInputSet->setImageSampler(0, *extraView, Vk::Sampler::bilinear());
    godRayInputSet->setUniformTexelBuffer(1, *glowBoxView);
    glowBoxSet = std::make_shared<Vk::DescriptorSet>(d, godRayInputPool, glowBoxLayout);
    glowBoxSet->setImageSampler(0, *extraView, Vk::Sampler::bilinear());
    // The same memory that the god-ray set reads as texels and the indirect draws take their
    // arguments from, so the compute pass must end, with a barrier, before either.
    glowBoxSet->setStorageBuffer(1, *glowBoxBuffer, 0, glowBoxBuffer->getSize());
    glowBoxPipeline = Vk::Pipeline::ComputeBuilder().addDescriptorSetLayout(glowBoxLayout).build(d, *Vk::ShaderModule::comp_glowBox);

    // Row 18: what the combine stage samples.
    combineInputsPool = std::make_shared<Vk::DescriptorPool>(
        d,
        std::vector<VkDescriptorPoolSize>{{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 8},
                                          {VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, 1}},
        1);
    // The binding numbers below must match combineInputsLayout. The set points at views made
    // above, so it is remade whenever they are.
    combineInputsSet = std::make_shared<Vk::DescriptorSet>(d, combineInputsPool, combineInputsLayout);
    combineInputsSet->setImageSampler(0, *colorView, Vk::Sampler::pixelated());
    combineInputsSet->setImageSampler(1, *floatViews[2], Vk::Sampler::pixelated());
    combineInputsSet->setImageSampler(2, *particleView, Vk::Sampler::pixelated());
    combineInputsSet->setImageSampler(3, *floatViews[0], Vk::Sampler::pixelated());
    combineInputsSet->setImageSampler(4, *floatViews[1], Vk::Sampler::pixelated());
    combineInputsSet->setImageSampler(5, *extraView, Vk::Sampler::bilinear());
    // Interpolated, clamped at the edges.
    combineInputsSet->setImageSampler(6, *godRayView, Vk::Sampler::cubemap());
    // The same view as in the god-ray set, so both programs go by one box when they take samples.
    combineInputsSet->setUniformTexelBuffer(7, *glowBoxView);

    // Rows 19 to 21: the window-size intermediate target and the anti-alias pass.
    const glm::uvec2 windowSize = {std::max(windowExtent.x, 1u), std::max(windowExtent.y, 1u)};
    // As large as the window, where its inputs have the render extent: the combine pass is the
    // step between the two sizes, and anti-aliasing works on window pixels.
    intermediateImage = world_graphics::makeTarget(d, windowSize, world_graphics::picture16f, world_graphics::sampledColor);
    intermediateView = world_graphics::makeView(d, intermediateImage);
    intermediateFramebuffer = std::make_shared<Vk::Framebuffer>(
        d, intermediatePass, std::vector<std::shared_ptr<Vk::ImageView>>{intermediateView}, windowSize.x, windowSize.y);
    antiAliasInputPool = std::make_shared<Vk::DescriptorPool>(d, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 8, 1);
    antiAliasInputSet = std::make_shared<Vk::DescriptorSet>(d, antiAliasInputPool, antiAliasInputLayout);
    antiAliasInputSet->setImageSampler(0, *intermediateView, Vk::Sampler::pixelated());
    // Its one attachment matches presentPass in format, operations and layouts, so the passes are
    // compatible and a framebuffer made for either fits both.
    antiAliasPass = Vk::RenderPass::Builder()
                        .addColorAttachment(swapFormat, VK_ATTACHMENT_LOAD_OP_DONT_CARE, VK_ATTACHMENT_STORE_OP_STORE,
                                            VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL)
                        .build(d);
    antiAliasPipeline = world_graphics::makeScreenPipeline(d, antiAliasPass, *Vk::ShaderModule::vert_antiAlias,
                                           *Vk::ShaderModule::frag_antiAlias, {antiAliasInputLayout});

    // Rows 22 and 23: the frame drawers' pools and the drawers.
    framePool = std::make_shared<Vk::DescriptorPool>(
        d, std::vector<VkDescriptorPoolSize>{{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 2}, {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 2}},
        4);
    // Room for two sets of skySetLayout, one for each frame drawer: a uniform buffer and two
    // samplers apiece. A third drawer would need larger pools.
    combinePool = std::make_shared<Vk::DescriptorPool>(
        d,
        std::vector<VkDescriptorPoolSize>{{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 2},
                                          {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 4}},
        2);
    // Last of all, because the drawers are handed this object and must find its layouts, views and
    // pools in place. Their presence is also what tells prepare that the build is done.
    for (auto& drawer : frameDrawers) drawer = std::make_unique<FrameDrawer>(display, *this, framePool, combinePool);
}
