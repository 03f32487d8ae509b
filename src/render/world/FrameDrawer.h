#pragma once
// One frame in flight of the in-game world: the frame uniforms, the stage
// command buffers' pool and the stages in pipeline order (terrain, models,
// particles, lighting, combine, anti-alias). After the models the drawer
// hands the colour target over to be sampled. The world's draws are the
// particle pool, the entities and the items on belts. The display keeps two,
// one per frame slot; a drawer's buffers are rewritten only after its slot's
// fence, so its uniforms are not in use.
#include <vulkan/vulkan.h>

#include <memory>
#include <ostream>
#include <vector>

#include <glm/mat4x4.hpp>

#include "render/world/FrameUniforms.h"
#include "render/world/Frustum.h"

class AntiAliasStage;
class CombineStage;
class LightingStage;
class ModelStage;
class ParticlesStage;
class GraphicsContext;
class PipelineStage;
class TerrainStage;
class WorldDisplay;
class WorldGraphics;
namespace Vk {
class Buffer;
class CommandBuffer;
class CommandPool;
class DescriptorPool;
class DescriptorSet;
class Image;
} // namespace Vk

class FrameDrawer {
public:
    FrameDrawer(WorldDisplay& display, WorldGraphics& graphics, std::shared_ptr<Vk::DescriptorPool> framePool,
                std::shared_ptr<Vk::DescriptorPool> combinePool);
    ~FrameDrawer();
    FrameDrawer(const FrameDrawer&) = delete;
    FrameDrawer& operator=(const FrameDrawer&) = delete;

    // Once per frame with the frame's primary command buffer open: initFrame
    // of the enabled stages, the world's uniforms and draws, then each
    // enabled stage's commands.
    void draw(GraphicsContext& context);
    // A secondary command buffer from the drawer's pool.
    std::shared_ptr<Vk::CommandBuffer> createStageCommandBuffer();
    // One line per stage: "  <name>: <ms>ms", or " <name>: DISABLED".
    void writeStageDebugLines(std::ostream& out) const;

    // What drawWorld writes from the world, the camera and the settings
    // (the display's values come on top).
    static FrameUniforms computeUniforms(WorldDisplay& display, VkExtent2D renderExtent, uint32_t ticks);
    // The horizontal view distance in blocks that the frame's fog, far plane and rays go to: the
    // setting's, or the chunk window's drawn distance once a full voxel tree shrank the view to it,
    // so that the drawn edge fades as a normal view edge does.
    static float horizontalViewDistance(const WorldDisplay& display);

    WorldDisplay& getDisplay() { return display; }
    WorldGraphics& getGraphics() { return graphics; }
    GraphicsContext& getContext() { return *context; }
    VkExtent2D getRenderExtent() const;
    const std::shared_ptr<Vk::DescriptorSet>& getFrameSet() const { return frameSet; }
    const std::vector<PipelineStage*>& getStages() const { return stages; }
    const FrameUniforms& getUniforms() const { return uniforms; }
    const Frustum& getFrustum() const { return frustum; }
    LightingStage& getLightingStage() { return *lightingStage; }
    ModelStage& getModelStage() { return *modelStage; }
    TerrainStage& getTerrainStage() { return *terrainStage; }
    ParticlesStage& getParticlesStage() { return *particlesStage; }
    const glm::mat4& getProjection() const { return projection; }
    const glm::mat4& getView() const { return view; }
    // Whether the frame being drawn draws particles (else its particle target is clear).
    bool drawsParticles() const { return particlesThisFrame; }

    // The model matrix of the next model draw (ModelStage::setModelMatrix).
    void setModelMatrix(const glm::mat4& model);
    // Every entity of the world that has a look of its own.
    void drawEntities(GraphicsContext& context);

private:
    void drawWorld(GraphicsContext& context);
    void handOverTargets(Vk::CommandBuffer& primary);
    static void readableInFragments(Vk::CommandBuffer& primary, const Vk::Image& image);

    WorldDisplay& display;
    WorldGraphics& graphics;
    GraphicsContext* context = nullptr;
    std::shared_ptr<Vk::Buffer> uniformBuffer;
    std::shared_ptr<Vk::DescriptorSet> frameSet;
    std::shared_ptr<Vk::CommandPool> commandPool;
    std::vector<PipelineStage*> stages;
    std::unique_ptr<TerrainStage> terrainStage;
    std::unique_ptr<ModelStage> modelStage;
    std::unique_ptr<ParticlesStage> particlesStage;
    std::unique_ptr<LightingStage> lightingStage;
    std::unique_ptr<CombineStage> combineStage;
    std::unique_ptr<AntiAliasStage> antiAliasStage;
    FrameUniforms uniforms;
    Frustum frustum;
    glm::mat4 projection{1.0f}, view{1.0f};
    bool particlesThisFrame = false;
};
