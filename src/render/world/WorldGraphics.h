#pragma once
// The graphics objects of the in-game screen through which its frame
// drawers draw the world: the set layouts, made once, and the render-size
// targets, the window-size intermediate target, the render passes,
// framebuffers, pipelines, input sets and the two frame drawers, rebuilt
// whenever the swapchain extent or the resolution setting changes.
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <memory>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

class FrameDrawer;
class GraphicsContext;
class WorldDisplay;
namespace Vk {
class Buffer;
class BufferView;
class DescriptorPool;
class DescriptorSet;
class DescriptorSetLayout;
class Device;
class Framebuffer;
class Image;
class ImageView;
class Pipeline;
class RenderPass;
} // namespace Vk

class WorldGraphics {
public:
    // The layouts; nothing else until the first rebuild.
    explicit WorldGraphics(std::shared_ptr<Vk::Device> device);
    ~WorldGraphics();
    WorldGraphics(const WorldGraphics&) = delete;
    WorldGraphics& operator=(const WorldGraphics&) = delete;

    // Rebuilds when the swapchain extent changed to a non-zero size or the
    // resolution percentage changed; true when it did.
    bool prepare(GraphicsContext& context, WorldDisplay& display, glm::uvec2 swapchainExtent, uint32_t percent);
    // Waits for the device, drops the frame drawers, builds every object again.
    void recreate(GraphicsContext& context, WorldDisplay& display, glm::uvec2 swapchainExtent, uint32_t percent);
    // The frame drawer of a frame slot; null before the first build.
    FrameDrawer* getFrameDrawer(int slot) const { return frameDrawers[slot & 1].get(); }

    VkExtent2D getRenderExtent() const { return {renderExtent.x, renderExtent.y}; }
    VkExtent2D getWindowExtent() const { return {windowExtent.x, windowExtent.y}; }
    glm::uvec2 getTiles() const;

    const std::shared_ptr<Vk::Device>& getDevice() const { return device; }

    // Values the display hands to the programs: two switches (feature bits 8
    // and 16), two levels (bytes), a view mode and a matrix.
    struct DisplayValues {
        bool switch1 = false, switch2 = false;
        uint8_t level1 = 127, level2 = 26;
        int32_t value = 0;
        glm::mat4 matrix{1.0f};
    };
    DisplayValues displayValues;
    // The frame's feature bits from the settings and the display's switches.
    uint32_t featureBits() const;
    // Whether a frame of this screen has dropped models past the model stage's bound.
    bool modelDropNoted = false;

    // The god rays: the combine pass takes the first directGodRaySamples
    // samples of each pixel itself and the rest from a target of
    // 1/godRayScale of the window's size in each direction. None of its own:
    // the first sample at the window's rate changes the picture far less than
    // the tolerance of the reduced-rate check, and it costs the combine pass
    // a filtered read of every pixel. With fullRateGodRays every sample is
    // the combine pass's (for comparisons).
    static constexpr uint32_t godRayScale = 4;
    static constexpr int32_t directGodRaySamples = 0;
    bool fullRateGodRays = false;
    // What the combine and god-ray programs are built for: the view mode, the god-ray samples
    // (0 to 100) and how many of them the combine pass takes itself.
    struct CombineConstants {
        int32_t viewMode = 0, godRaySamples = 0, godRayDirect = 0;
        bool operator==(const CombineConstants&) const = default;
    };
    CombineConstants combineConstants() const;
    const CombineConstants& getCombineBuiltFor() const { return combineBuiltFor; }
    // How the terrain program's pixels share their ambient occlusion rays where their hits lie close
    // on one face: not at all, each tracing all of its own (for comparisons); across each 2 x 2 quad;
    // or across each eight lanes of a subgroup, where the device's fragment programs have subgroup
    // shuffles and ballots in subgroups of eight lanes or more (the default there, else the quad's).
    enum class OcclusionSharing : uint32_t { none = 0, quad = 1, lanes = 2 };
    static OcclusionSharing occlusionSharingFor(uint32_t subgroupSize, VkShaderStageFlags stages,
                                                VkSubgroupFeatureFlags operations);
    OcclusionSharing occlusionSharing = OcclusionSharing::quad;
    VkExtent2D getGodRayExtent() const { return {godRayExtent.x, godRayExtent.y}; }

    // Layouts.
    std::shared_ptr<Vk::DescriptorSetLayout> frameLayout, storagePairLayout, skySetLayout, antiAliasInputLayout,
        combineInputsLayout, godRayInputLayout, computeBufferLayout, fragmentTexelPairLayout, lightTargetLayout,
        glowBoxLayout, terrainStartTexelLayout;

    // Targets at the render size: colour, the three float targets (A, B,
    // light), depth, particles and the second colour target (terrain extra).
    std::shared_ptr<Vk::Image> colorImage, depthImage, particleImage, extraImage, intermediateImage, godRayImage;
    std::array<std::shared_ptr<Vk::Image>, 3> floatImages;
    std::shared_ptr<Vk::ImageView> colorView, depthView, particleView, extraView, intermediateView, godRayView;
    // Whether the particle target holds only the clear colour (the frames' particle passes since it
    // was made cleared it and drew nothing).
    bool particleImageClear = false;
    std::array<std::shared_ptr<Vk::ImageView>, 3> floatViews;

    std::shared_ptr<Vk::Buffer> lightClusterBuffer, tileBuffer, litPixelBuffer;
    std::shared_ptr<Vk::DescriptorSet> lightClusterSet, tileSet, floatTargets12Set, litPixelSet,
        lightTargetSet;
    // The light clusters as RG32UI texels for their reader (the header words, then one per
    // cluster) and the tile depths as R32 float texels.
    std::shared_ptr<Vk::BufferView> lightClusterView, tileView;
    std::shared_ptr<Vk::DescriptorSet> lightClusterTexelSet, tileTexelSet;

    std::shared_ptr<Vk::RenderPass> particlePass, terrainPass, modelPass, presentPass, intermediatePass, antiAliasPass,
        godRayPass;
    std::shared_ptr<Vk::Framebuffer> particleFramebuffer, terrainFramebuffer, modelFramebuffer, intermediateFramebuffer,
        godRayFramebuffer;
    std::shared_ptr<Vk::Pipeline> particlePipeline, terrainPipeline, modelPipeline, antiAliasPipeline, godRayPipeline;
    // The combine pipelines by [fxaa][particles][god rays]: into the intermediate target (fxaa) or
    // the window; reading the particle target or not (a frame that draws no particles leaves it
    // clear); taking god rays or not (only where the whole glow is black: they would add nothing).
    std::shared_ptr<Vk::Pipeline> combinePipelines[2][2][2];
    // The terrain rays' starts, one per block of pixels (a push constant caps their distance).
    std::shared_ptr<Vk::Pipeline> terrainStartPipeline;
    // The sky drawn in the blocks whose rays all end without meeting anything; terrainPipeline draws
    // the other blocks.
    std::shared_ptr<Vk::Pipeline> terrainSkyPipeline;
    // Whether the terrain pass draws each block as one point of the block's size (the default where
    // the device draws such points), else as a quad; the pipelines are rebuilt when it changes.
    bool pointBlocks = false;
    // What the terrain pipelines were built for.
    bool drawsPointBlocks() const { return terrainPointBlocks; }
    // The lighting programs (the scopes and the counts take the pool count as push constant).
    std::shared_ptr<Vk::Pipeline> tileDepthPipeline, lightClusterResetPipeline, lightScopesPipeline,
        lightCountPipeline, lightFindPipeline, lightApplyPipeline;
    std::shared_ptr<Vk::DescriptorSet> combineInputsSet, antiAliasInputSet, godRayInputSet;
    // The box round the texels of the glow that are not black (glowBox.comp), which the god-ray
    // pass reads as one RGBA32UI texel, then from glowDrawOffset on two indirect draw commands of
    // glowDrawSize bytes: six vertices in the first (the god-ray pass, the combine pass with the
    // god-ray read) with a lit glow, else in the second (the combine pass without it).
    static constexpr VkDeviceSize glowDrawOffset = 16, glowDrawSize = 16;
    std::shared_ptr<Vk::Buffer> glowBoxBuffer;
    std::shared_ptr<Vk::BufferView> glowBoxView;
    std::shared_ptr<Vk::DescriptorSet> glowBoxSet;
    std::shared_ptr<Vk::Pipeline> glowBoxPipeline;

private:
    std::shared_ptr<Vk::Device> device;
    glm::uvec2 swapchainExtent{0};
    uint32_t percent = 0;
    glm::uvec2 renderExtent{0}, windowExtent{0}, godRayExtent{0};
    std::shared_ptr<Vk::DescriptorPool> bufferPool, storageImagePool2, combineInputsPool,
        antiAliasInputPool, framePool, combinePool, godRayInputPool, texelPool, lightTargetPool;
    std::array<std::unique_ptr<FrameDrawer>, 2> frameDrawers;
    uint32_t terrainFeatures = 0; // what the terrain pipeline was built for
    OcclusionSharing terrainOcclusionSharing = OcclusionSharing::quad;
    bool terrainPointBlocks = false;
    CombineConstants combineBuiltFor; // what the combine and god-ray pipelines were built for

    // The terrain pipeline with the features of featureBits() compiled in.
    void buildTerrainPipeline();
    // The combine and god-ray pipelines for combineConstants().
    void buildCombinePipelines();
};
