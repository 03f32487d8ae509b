/*
 * Turns voxel sprites into drawable models at the start of a frame and passes their descriptor set
 * to the model stage of the display's frame drawer; without a frame drawer a draw does nothing.
 */
#include "render/world/Model.h"

#include "core/VoxelSprite.h"
#include "render/GraphicsContext.h"
#include "render/world/FrameDrawer.h"
#include "render/world/ModelStage.h"
#include "render/world/VoxelSpriteRenderer.h"
#include "screens/WorldDisplay.h"

#define KELMORVANE_DEFINE_MODEL(name) std::shared_ptr<Model> Model::name;
KELMORVANE_VOXEL_MODELS(KELMORVANE_DEFINE_MODEL)
#undef KELMORVANE_DEFINE_MODEL

Model::Model(std::shared_ptr<Vk::Buffer> voxelBuffer, std::shared_ptr<Vk::DescriptorSet> modelSet)
    : voxelBuffer(std::move(voxelBuffer)), modelSet(std::move(modelSet)) {}

void Model::draw(GraphicsContext&, WorldDisplay& display) const {
    if (FrameDrawer* drawer = display.getFrameDrawer()) drawer->getModelStage().drawModel(*modelSet);
}

void Model::renderModel(std::shared_ptr<Model>& target, const VoxelSprite& sprite, std::atomic<uint32_t>& progress) {
    if (!GraphicsContext::instance) {
        progress.fetch_add(1);
        return;
    }
    GraphicsContext::onNextFrame([&target, &sprite, &progress](GraphicsContext&) {
        // The target is filled before the count rises, so a thread that sees the new count also
        // finds the model in place.
        target = VoxelSpriteRenderer(sprite).makeModel();
        progress.fetch_add(1);
    });
}

void Model::releaseAll() {
#define KELMORVANE_RELEASE_MODEL(name) name.reset();
    KELMORVANE_VOXEL_MODELS(KELMORVANE_RELEASE_MODEL)
#undef KELMORVANE_RELEASE_MODEL
}
