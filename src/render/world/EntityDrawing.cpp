#include "render/world/EntityDrawing.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "blocks/Block.h"
#include "entities/ItemEntity.h"
#include "entities/Player.h"
#include "gui/ItemDrawing.h"
#include "items/BlockItem.h"
#include "items/ItemStack.h"
#include "platform/Sdl.h"
#include "render/Material.h"
#include "render/world/FrameDrawer.h"
#include "render/world/Model.h"
#include "screens/WorldDisplay.h"

namespace entity_drawing {

glm::vec3 relativeToEye(const fixed3& position, const Player& viewer) {
    const fixed3 eye = viewer.getEyePos();
    return {static_cast<float>(static_cast<double>(position.x - eye.x)),
            static_cast<float>(static_cast<double>(position.y - eye.y)),
            static_cast<float>(static_cast<double>(position.z - eye.z))};
}

} // namespace entity_drawing

void EntityDrawing::draw(Entity& entity, GraphicsContext& context, WorldDisplay& display) {
    const Player* viewer = display.getPlayer().get();
    if (!viewer || !display.getFrameDrawer()) return;
    if (const auto* player = dynamic_cast<const Player*>(&entity)) {
        // Our own player only from the third-person camera.
        if (player != viewer || display.inThirdPersonView()) drawPlayerModel(*player, *viewer, context, display);
        return;
    }
    if (const auto* item = dynamic_cast<const ItemEntity*>(&entity)) {
        drawItem3D(context, display, entity_drawing::relativeToEye(item->getPosition(), *viewer), item->getStack());
    }
}

glm::mat4 EntityDrawing::playerModelMatrix(const Player& player, const Player& viewer) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), entity_drawing::relativeToEye(player.getPosition(), viewer));
    m = glm::rotate(m, player.getYaw(), glm::vec3(0.0f, 0.0f, -1.0f));
    return glm::translate(m, glm::vec3(-0.5f, -0.5f, 0.0f));
}

void EntityDrawing::drawPlayerModel(const Player& player, const Player& viewer, GraphicsContext& context,
                                    WorldDisplay& display) {
    // Empty until the loading screen has made it.
    if (!Model::player) return;
    display.getFrameDrawer()->setModelMatrix(playerModelMatrix(player, viewer));
    Model::player->draw(context, display);
}

void EntityDrawing::drawItem3D(GraphicsContext& context, WorldDisplay& display, const glm::vec3& position,
                               const ItemStack& stack) {
    const Item* item = stack.getItem();
    if (!item) return;
    if (dynamic_cast<const BlockItem*>(item)) {
        const Block* block = stack.getBlock();
        if (!block || !block->getIconModel()) return;
        const float angle = static_cast<float>(static_cast<double>(sdl::getTicks()) / 300.0);
        glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
        m = glm::rotate(m, angle, glm::vec3(0.0f, 0.0f, 1.0f));
        m = glm::scale(m, glm::vec3(0.5f));
        m = glm::translate(m, glm::vec3(-0.5f));
        display.getFrameDrawer()->setModelMatrix(m);
        block->getIconModel()->draw(context, display);
        return;
    }
    if (const Material* icon = ItemDrawing::iconOf(*item)) display.drawMeshedIcon(context, *icon, position);
}

void EntityDrawing::drawItemFlat(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                                 const ItemStack& stack) {
    const Item* item = stack.getItem();
    if (!item) return;
    if (dynamic_cast<const BlockItem*>(item)) {
        const Block* block = stack.getBlock();
        if (!block || !block->getIconModel()) return;
        glm::mat4 m = glm::scale(transform, glm::vec3(0.5f));
        m = glm::translate(m, glm::vec3(-0.5f, -0.5f, 0.0f));
        display.getFrameDrawer()->setModelMatrix(m);
        block->getIconModel()->draw(context, display);
        return;
    }
    if (const Material* icon = ItemDrawing::iconOf(*item)) display.drawMeshedIconFlat(context, *icon, transform);
}
