/*
 * Records one frame of the world into the primary command buffer. The enabled stages begin their
 * frame first, then drawWorld computes the uniforms, copies them to the uniform buffer and issues
 * the particle, entity and belt draws. Only after that are the stages encoded in list order, with
 * barriers between a pass that writes an image and the passes that sample it. The uniforms,
 * matrices and frustum kept here belong to the frame being drawn and are replaced at the next
 * draw.
 */
#include "render/world/FrameDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "World/World.h"
#include "core/Settings.h"
#include "entities/Entity.h"
#include "entities/Player.h"
#include "platform/Sdl.h"
#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/CommandPool.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/Device.h"
#include "render/vk/Image.h"
#include "render/world/AntiAliasStage.h"
#include "render/world/ChunkWindow.h"
#include "render/world/GPUMirroredArray.h"
#include "render/vk/Pipeline.h"
#include "render/LightingStage.h"
#include "render/world/CombineStage.h"
#include "render/world/EntityDrawing.h"
#include "render/world/ModelStage.h"
#include "render/world/ParticlesStage.h"
#include "render/world/PlayerLooks.h"
#include "render/world/TerrainStage.h"
#include "render/world/WorldGraphics.h"
#include "screens/WorldDisplay.h"

FrameDrawer::FrameDrawer(WorldDisplay& display, WorldGraphics& graphics, std::shared_ptr<Vk::DescriptorPool> framePool,
                         std::shared_ptr<Vk::DescriptorPool> combinePool)
    : display(display), graphics(graphics), context(GraphicsContext::instance) {
    const auto& device = graphics.getDevice();
    uniformBuffer = std::make_shared<Vk::Buffer>(device, sizeof(FrameUniforms), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                                                 Vk::Buffer::hostMemory);
    frameSet = std::make_shared<Vk::DescriptorSet>(device, framePool, graphics.frameLayout);
    frameSet->setUniformBuffer(0, *uniformBuffer, 0, sizeof(FrameUniforms));
    // The reset flag lets each command buffer from this pool be recorded again on its own, without
    // resetting the whole pool.
    commandPool = std::make_shared<Vk::CommandPool>(
        device, VK_COMMAND_POOL_CREATE_TRANSIENT_BIT | VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT,
        device->getQueueFamilies().graphicsFamily.value_or(0));
    // The stages receive this drawer while it is still being built, so the frame set and the
    // command pool have to exist before the first of them.
    terrainStage = std::make_unique<TerrainStage>(*this, frameSet);
    modelStage = std::make_unique<ModelStage>(*this, frameSet);
    particlesStage = std::make_unique<ParticlesStage>(*this, frameSet);
    lightingStage = std::make_unique<LightingStage>(*this, frameSet, display.getLightSession());
    combineStage = std::make_unique<CombineStage>(*this, std::move(combinePool));
    antiAliasStage = std::make_unique<AntiAliasStage>(*this);
    // Plain pointers to stages owned by the unique_ptr members. The order is the encoding order,
    // and draw compares against these pointers to place its barriers.
    stages = {terrainStage.get(), modelStage.get(),    particlesStage.get(),
              lightingStage.get(), combineStage.get(), antiAliasStage.get()};
}

// The stages go in reverse order of creation, while the command pool, frame set and uniform buffer
// still exist.
FrameDrawer::~FrameDrawer() {
    antiAliasStage.reset();
    combineStage.reset();
    lightingStage.reset();
    particlesStage.reset();
    modelStage.reset();
    terrainStage.reset();
}

VkExtent2D FrameDrawer::getRenderExtent() const { return graphics.getRenderExtent(); }

std::shared_ptr<Vk::CommandBuffer> FrameDrawer::createStageCommandBuffer() {
    return std::make_shared<Vk::CommandBuffer>(graphics.getDevice(), commandPool, VK_COMMAND_BUFFER_LEVEL_SECONDARY);
}

void FrameDrawer::draw(GraphicsContext& ctx) {
    context = &ctx;
    // Known before the stages begin: the combine stage's pipeline reads the particle target only then.
    ChunkWindow* window = display.getChunkWindow();
    const GPUMirroredArray<ParticlesStage::Particle>* pool = window ? window->getGpuParticles() : nullptr;
    // drawWorld dereferences the window's particle pool on the strength of this flag, so it has to
    // stay false when there is no window or no pool.
    particlesThisFrame = settings.particleEffects && pool && pool->size() != 0;
    for (PipelineStage* stage : stages)
        if (stage->isEnabled()) stage->initFrame();
    drawWorld(ctx);
    Vk::CommandBuffer& primary = ctx.cmdbuf();
    for (PipelineStage* stage : stages) {
        if (!stage->isEnabled()) continue;
        stage->encodeInto(primary);
        // These steps sit behind the enabled check, so a stage that is switched off brings no
        // barrier either.
        if (stage == modelStage.get()) handOverTargets(primary);
        if (stage == particlesStage.get()) readableInFragments(primary, *graphics.particleImage);
        if (stage == combineStage.get() && settings.fxaa) readableInFragments(primary, *graphics.intermediateImage);
    }
}

// The old and new layouts are equal, so nothing is transitioned here: the barrier only orders
// colour writes before fragment reads. The image must already be in the sampled layout.
void FrameDrawer::readableInFragments(Vk::CommandBuffer& primary, const Vk::Image& image) {
    // A pass that ends in the sampled layout moves the image after its
    // writes; later fragment programs read it only after that move.
    primary.barrier(image, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
                    VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                    VK_ACCESS_SHADER_READ_BIT, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_ASPECT_COLOR_BIT);
}

// The colour image is still in attachment layout after the models and needs a real transition. The
// extra image is already in the sampled layout, so a barrier is enough.
void FrameDrawer::handOverTargets(Vk::CommandBuffer& primary) {
    primary.transitionImageLayout(*graphics.colorImage, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                                  VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    readableInFragments(primary, *graphics.extraImage);
}

float FrameDrawer::horizontalViewDistance(const WorldDisplay& display) {
    int chunks = settings.horizontalViewDistance;
    // The drawn distance can only shorten the view: a setting of 12 with 8 chunks drawn gives 128
    // blocks, and without a drawn distance it gives 192.
    if (const ChunkWindow* window = display.getChunkWindow())
        if (const std::optional<int> drawn = window->getDrawnDistance()) chunks = std::min(chunks, *drawn);
    return static_cast<float>(chunks) * 16.0f;
}

FrameUniforms FrameDrawer::computeUniforms(WorldDisplay& display, VkExtent2D render, uint32_t ticks) {
    const World& world = *display.getWorld();
    Player& player = *display.getPlayer();
    FrameUniforms u;
    const float viewDistance = horizontalViewDistance(display);
    u.ambientColor = world.getAmbientColor();
    u.solarAngle = world.getSolarAngle();
    u.altitude = static_cast<float>(static_cast<double>(player.getPosition().z));
    u.cloudCover = display.getWorld()->getWeather().getCloudCover();
    u.ticks = ticks;
    u.viewDistance = viewDistance;
    // Fog starts one chunk before the edge: at 8 chunks the view distance is 128 and the fog
    // starts at 112.
    u.fogStart = viewDistance - 16.0f;
    // A render height of zero would divide by zero, so the aspect falls back to 1.
    const float aspect = render.height ? static_cast<float>(render.width) / static_cast<float>(render.height) : 1.0f;
    u.projection = FrameUniforms::makeProjection(static_cast<float>(settings.fov), aspect, viewDistance);
    u.view = player.getCameraTransform();
    u.inverseViewProjection = glm::inverse(u.projection * u.view);
    u.skyTransform = player.getSkyboxTransform();
    u.inverseSkyTransform = glm::inverse(u.skyTransform);
    const auto eye = player.getEyePos();
    glm::dvec3 camera(static_cast<double>(eye.x), static_cast<double>(eye.y), static_cast<double>(eye.z));
    if (display.inThirdPersonView()) {
        // The camera stands d blocks before the eye and looks back at the player.
        const float d = player.getThirdPersonViewDistance();
        // The inverse is taken from the turned view before the shift by d is added, so here it is
        // not the inverse of projection × u.view.
        const glm::mat4 turned = FrameUniforms::halfTurn() * u.view;
        u.inverseViewProjection = glm::inverse(u.projection * turned);
        glm::mat4 back(1.0f);
        // Column 3, row 2 is the z translation. With d = 4, a point at the turned view's origin
        // lands at z = -4, in front of a camera that looks along -z.
        back[3][2] = -d;
        u.view = back * turned;
        camera += glm::dvec3(player.getForwardVector()) * static_cast<double>(d);
    }
    // Has to follow the third-person shift, so that the voxel and fraction name the camera and not
    // the eye.
    u.setCamera(camera);
    u.featureBits = FrameUniforms::settingsFeatureBits(settings.ambientOcclusion, settings.shadows,
                                                       settings.specularLighting);
    u.renderSize = {render.width, render.height};
    // A partly covered tile counts in full: 1920 × 1080 gives 120 × 68 tiles.
    u.lightTiles = FrameUniforms::tilesOf(u.renderSize);
    return u;
}

void FrameDrawer::drawWorld(GraphicsContext& ctx) {
    const VkExtent2D window = graphics.getWindowExtent();
    uniforms = computeUniforms(display, graphics.getRenderExtent(), static_cast<uint32_t>(sdl::getTicks()));
    const WorldGraphics::DisplayValues& values = graphics.displayValues;
    // Replaces the bits computeUniforms took from the settings. This and the display values must
    // be set before the memcpy, as later changes to uniforms do not reach the buffer.
    uniforms.featureBits = graphics.featureBits();
    uniforms.displayLevel1 = values.level1 / 255.0f;
    uniforms.displayLevel2 = values.level2 / 255.0f;
    uniforms.displayMatrix = values.matrix;
    std::memcpy(uniformBuffer->hostdata(), &uniforms, sizeof uniforms);
    projection = uniforms.projection;
    view = uniforms.view;

    // The camera's position from its voxel and fraction.
    glm::dvec3 camera;
    // Undoes setCamera's split, with 8 voxels to a block: voxel 83 and fraction 0.2 give 10.4. The
    // third-person shift is thus included.
    for (int a = 0; a < 3; ++a)
        camera[a] = (double(uniforms.cameraVoxel[a]) + double(uniforms.cameraFraction[a])) / 8.0;
    const double halfHeight = std::tan(settings.fov * 0.017452778 / 2.0);
    const double windowAspect = window.height ? double(window.width) / double(window.height) : 1.0;
    // fromView takes only directions from the inverse, so the translation in the view has no
    // effect and the position comes from camera alone.
    frustum = Frustum::fromView(glm::inverse(glm::dmat4(view)), camera, uniforms.viewDistance, halfHeight,
                                windowAspect);
    combineStage->updateData(projection);

    if (ChunkWindow* window = display.getChunkWindow(); window && particlesThisFrame) {
        GPUMirroredArray<ParticlesStage::Particle>& pool = *window->getGpuParticles();
        // getDescSet records its buffer copies straight into the primary buffer. That happens
        // before any stage is encoded, so the upload precedes the particle draw and stays outside
        // the render passes, where copies are not allowed.
        particlesStage->draw(pool.getDescSet(ctx.cmdbuf()), static_cast<uint32_t>(std::min<uint64_t>(pool.size(), UINT32_MAX)));
    }
    drawEntities(ctx);
    display.getWorld()->updateBeltAnimations(display);
    // Takes the frustum, so it has to come after this frame's has been computed above.
    display.getWorld()->drawBelts(display, frustum);
}

void FrameDrawer::setModelMatrix(const glm::mat4& model) { modelStage->setModelMatrix(model); }

void FrameDrawer::drawEntities(GraphicsContext& ctx) {
    display.getWorld()->forEachEntity(
        [this, &ctx](const std::shared_ptr<Entity>& entity) { EntityDrawing::draw(*entity, ctx, display); });
    display.getPlayerLooks().endFrame();
}

void FrameDrawer::writeStageDebugLines(std::ostream& out) const {
    for (const PipelineStage* stage : stages) {
        if (stage->isEnabled())
            out << "  " << stage->getName() << ": " << stage->getTimeTracker().getAverage() << "ms\n";
        else
            out << " " << stage->getName() << ": DISABLED\n";
    }
}
