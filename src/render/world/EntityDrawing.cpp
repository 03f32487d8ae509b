/*
 * Turns entities and item stacks into model draws, tints and lights for the displayed player's
 * view. draw picks the path by the entity's dynamic type; each path works out a matrix relative to
 * the eye, sets it on the frame drawer and then draws the model, which takes its place from that
 * matrix. Models are made during loading, so an empty pointer means that part is skipped for now.
 * The functions keep no state of their own: results go to the frame drawer, the terrain's tint
 * manager and the player's carried light. Choosing what to draw (crack stage, selected blocks,
 * matrices) is kept apart from drawing it.
 */
#include "render/world/EntityDrawing.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "entities/ItemEntity.h"
#include "entities/Player.h"
#include "gui/Color.h"
#include "gui/ItemDrawing.h"
#include "items/BlockItem.h"
#include "items/ITool.h"
#include "items/ItemStack.h"
#include "platform/Sdl.h"
#include "render/Material.h"
#include "render/world/FrameDrawer.h"
#include "render/world/Model.h"
#include "render/world/PlayerLooks.h"
#include "render/world/TerrainStage.h"
#include "screens/WorldDisplay.h"

namespace entity_drawing {

// Subtracts in fixed point and converts afterwards. With x at 100000000.25 and the eye at
// 100000000 the result is 0.25, whereas floats of that size are 8 apart and would lose it.
glm::vec3 relativeToEye(const fixed3& position, const Player& viewer) {
    const fixed3 eye = viewer.getEyePos();
    return {static_cast<float>(static_cast<double>(position.x - eye.x)),
            static_cast<float>(static_cast<double>(position.y - eye.y)),
            static_cast<float>(static_cast<double>(position.z - eye.z))};
}

glm::vec3 cellRelativeToEye(const Entity::BlockPosition& cell, const Player& viewer) {
    const auto toFixed = [](cint<int> c) {
        // One block is 2^32 in the raw 32.32 value, so cell 3 becomes 3.0, the cell's lower
        // corner.
        return fixed::fromRaw(static_cast<long long>(static_cast<int>(c)) * 4294967296LL);
    };
    return relativeToEye({toFixed(cell.x), toFixed(cell.y), toFixed(cell.z)}, viewer);
}

} // namespace entity_drawing

// Kinds other than these three draw nothing. The player and frame drawer are checked here because
// the functions below use them without checking again.
void EntityDrawing::draw(Entity& entity, GraphicsContext& context, WorldDisplay& display) {
    const Player* viewer = display.getPlayer().get();
    if (!viewer || !display.getFrameDrawer()) return;
    if (auto* player = dynamic_cast<Player*>(&entity)) {
        drawPlayer(*player, context, display);
        return;
    }
    if (const auto* item = dynamic_cast<const ItemEntity*>(&entity)) {
        drawItem3D(context, display, entity_drawing::relativeToEye(item->getPosition(), *viewer), item->getStack());
        return;
    }
    if (const auto* rig = dynamic_cast<const MiningRigEntity*>(&entity)) drawMiningRig(*rig, context, display);
}

void EntityDrawing::drawPlayer(Player& player, GraphicsContext& context, WorldDisplay& display) {
    const Player& viewer = *display.getPlayer();
    // Our own player only from the third-person camera.
    if (&player != &viewer || display.inThirdPersonView()) drawPlayerModel(player, viewer, context, display);
    // The selector belongs to the displayed player alone, while the cracks and the carried light
    // below are handled for other players too.
    if (&player == &viewer && player.isHudVisible()) drawBlockSelector(player, display);
    std::vector<BoundingBox<fixed>> boxes;
    // collectCracks fills boxes before the loop reads them. Stage 0 gives a null model, which
    // skips the loop. A block with several collision boxes gets the crack model once in each.
    if (const std::shared_ptr<Model>& cracks = getCracks(collectCracks(player, boxes)))
        for (const BoundingBox<fixed>& box : boxes) display.drawModelInBox(context, *cracks, box);
    // Set in first person as well, where the player's own model is not drawn.
    player.setCarriedLight(carriedLight(player));
}

glm::mat4 EntityDrawing::nameTagMatrix(const Player& player, const Player& viewer, const glm::vec3& tagOffset) {
    const glm::vec3 at = entity_drawing::relativeToEye(player.getPosition(), viewer) + glm::vec3(0.0f, 0.0f, 3.0f);
    // The viewer's eye lies at −at: the turn takes +y there.
    const float angle = std::atan2(at.x, -at.y);
    // Each step multiplies on the right, so a tag point is shifted by the offset first, then
    // scaled, turned and moved into place.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), at);
    // A turn by this angle sends +y to (−at.x, −at.y) scaled to length 1. With at = (0, 4) the
    // angle is π and +y becomes −y, towards the eye. Height plays no part, so the tag stays
    // upright.
    m = glm::rotate(m, angle, glm::vec3(0.0f, 0.0f, 1.0f));
    m = glm::scale(m, glm::vec3(0.5f));
    // The offset lies inside the scale: 2 units of it move the tag by 1 block.
    return glm::translate(m, tagOffset);
}

// Progress 3 of hardness 10 gives 2.4, so stage 2.
int EntityDrawing::crackStage(float progress, float hardness) {
    const float ratio = progress / hardness * 8.0f;
    // Written as a negated comparison so that NaN, as from 0 / 0, also ends here.
    if (!(ratio >= 1.0f)) return 0;
    // The upper bound is tested before the cast: a zero hardness with some progress gives
    // infinity, which must not be converted to int.
    return ratio >= 7.0f ? 7 : static_cast<int>(ratio);
}

// Returns a reference, so the null result needs an object that outlives the call. The model's own
// pointer can also still be empty, and callers have to test it.
const std::shared_ptr<Model>& EntityDrawing::getCracks(int stage) {
    static const std::shared_ptr<Model> none;
    switch (stage) {
    case 1: return Model::cracks1;
    case 2: return Model::cracks2;
    case 3: return Model::cracks3;
    case 4: return Model::cracks4;
    case 5: return Model::cracks5;
    case 6: return Model::cracks6;
    case 7: return Model::cracks7;
    default: return none;
    }
}

// When this returns 0, boxes is left as it was.
int EntityDrawing::collectCracks(Player& player, std::vector<BoundingBox<fixed>>& boxes) {
    const Player::DigState& dig = player.getDigState();
    if (!dig.digging) return 0;
    const int stage = crackStage(dig.progress, dig.hardness);
    // Below stage 1 the world is not asked for the block at all.
    Block* block = stage ? player.getWorld().getBlockAt(dig.block) : nullptr;
    if (!block) return 0;
    block->getCollisionBoxes(player.getWorld(), dig.block, boxes);
    return stage;
}

// The ray starts from the player's reach and forward vector. In a world that is not a LocalWorld
// the selection is just the block that was hit.
EntityDrawing::BlockSelection EntityDrawing::selectBlocks(Player& player) {
    BlockSelection selection;
    const World::BlockHit hit = player.castReach(glm::dvec3(player.getForwardVector()));
    if (!hit.hit) return selection;
    // One tint serves the whole selection and is decided by the hit block alone, even when the
    // tool takes several.
    selection.tint = player.canDig(hit.position) ? Color::blockSelectionTintEnabled : Color::blockSelectionTintDisabled;
    // A tool's own choice needs the world's blocks as the host has them.
    if (auto* local = dynamic_cast<LocalWorld*>(&player.getWorld()))
        player.getTool()->getSelectedBlocks(player.selectedStack(), player, *local, hit.position, selection.blocks);
    else
        selection.blocks.push_back(hit.position);
    return selection;
}

// The selector has no model of its own; it shows as a tint on the terrain's blocks.
void EntityDrawing::drawBlockSelector(Player& player, WorldDisplay& display) {
    FrameDrawer* drawer = display.getFrameDrawer();
    if (!drawer) return;
    const BlockSelection selection = selectBlocks(player);
    BlockTintManager& tints = drawer->getTerrainStage().getTintManager();
    for (const auto& cell : selection.blocks)
        tints.setTintAt(glm::ivec3(static_cast<int>(cell.x), static_cast<int>(cell.y), static_cast<int>(cell.z)),
                        selection.tint);
}

LightSource EntityDrawing::carriedLight(Player& player) {
    // The world's intensity is a single number added to red, green and blue alike, so it brightens
    // without changing the differences between channels.
    const glm::vec3 color = player.getGlowColor() + glm::vec3(player.getWorld().getPlayerLightIntensity(player));
    // Eighths of a block: the raw 32.32 value shifted down by 29, floored.
    const fixed3 eye = player.getEyePos();
    // An eye at x = 2.6 gives 20 (2.6 × 8 = 20.8). The shift rounds down below zero too: −0.1
    // gives −1, not 0, so the eighths keep an even size across the origin.
    const glm::ivec3 at(static_cast<int>(static_cast<long long>(eye.x.getRaw() >> 29)),
                        static_cast<int>(static_cast<long long>(eye.y.getRaw() >> 29)),
                        static_cast<int>(static_cast<long long>(eye.z.getRaw() >> 29)));
    return LightSource(at, color, 0.0f);
}

void EntityDrawing::drawMiningRig(const MiningRigEntity& rig, GraphicsContext& context, WorldDisplay& display) {
    if (!rig.isBound()) return;
    const Player& viewer = *display.getPlayer();
    std::vector<MiningRigEntity::DrawnCell> cells;
    // The displayed player's view box is passed in along with the work area and head, so the cells
    // drawn depend on who is looking.
    MiningRigEntity::collectDrawnCells(rig.getWorkArea(), rig.getHead(), viewer.getViewBox(), cells);
    for (const MiningRigEntity::DrawnCell& cell : cells) {
        // Empty until the loading screen has made it.
        const std::shared_ptr<Model>& model = modelOf(cell.part);
        // Only this part is skipped; the rig's other parts are still drawn.
        if (!model) continue;
        // Set anew for each cell, as draw itself takes no position. Parts are moved but not
        // turned, which is why the two axle directions have separate models.
        display.getFrameDrawer()->setModelMatrix(
            glm::translate(glm::mat4(1.0f), entity_drawing::cellRelativeToEye(cell.cell, viewer)));
        model->draw(context, display);
    }
}

// Laser leaves the switch and shares the final return, so a value outside the enum also yields a
// valid reference. A new part needs its own case, or it would be drawn as a laser.
const std::shared_ptr<Model>& EntityDrawing::modelOf(MiningRigEntity::DrawnPart part) {
    switch (part) {
    case MiningRigEntity::DrawnPart::AxelX: return Model::miningRigAxelX;
    case MiningRigEntity::DrawnPart::AxelY: return Model::miningRigAxelY;
    case MiningRigEntity::DrawnPart::Joint: return Model::miningRigJoint;
    case MiningRigEntity::DrawnPart::Pipe: return Model::miningRigPipe;
    case MiningRigEntity::DrawnPart::Laser: break;
    }
    return Model::miningRigLaser;
}

glm::mat4 EntityDrawing::playerModelMatrix(const Player& player, const Player& viewer) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), entity_drawing::relativeToEye(player.getPosition(), viewer));
    // The axis points down, so a positive yaw turns the model clockwise when seen from above.
    m = glm::rotate(m, player.getYaw(), glm::vec3(0.0f, 0.0f, -1.0f));
    // Applied to the model first: its point (0.5, 0.5, 0) lands on the player's position, and the
    // yaw turns about that vertical line instead of a corner.
    return glm::translate(m, glm::vec3(-0.5f, -0.5f, 0.0f));
}

void EntityDrawing::drawPlayerModel(Player& player, const Player& viewer, GraphicsContext& context,
                                    WorldDisplay& display) {
    // The look supplies the skin, the tag and the tag's offset; any of the two models may be
    // missing without stopping the other.
    const PlayerLooks::Look& look = display.getPlayerLooks().lookOf(player);
    // The built-in model is empty until the loading screen has made it.
    if (const std::shared_ptr<Model>& model = look.skin ? look.skin : Model::player) {
        display.getFrameDrawer()->setModelMatrix(playerModelMatrix(player, viewer));
        model->draw(context, display);
    }
    if (look.nameTag) {
        display.getFrameDrawer()->setModelMatrix(nameTagMatrix(player, viewer, look.nameTagOffset));
        look.nameTag->draw(context, display);
    }
}

// An empty stack draws nothing. Block items use their block's model, other items a mesh made from
// their icon, which does not get the spin computed here.
void EntityDrawing::drawItem3D(GraphicsContext& context, WorldDisplay& display, const glm::vec3& position,
                               const ItemStack& stack) {
    const Item* item = stack.getItem();
    if (!item) return;
    if (dynamic_cast<const BlockItem*>(item)) {
        // The block's icon model, spinning at half size about its centre.
        const float angle = static_cast<float>(static_cast<double>(sdl::getTicks()) / 300.0);
        // Ticks are milliseconds, so a full turn takes 2π × 300, about 1885 ms. The angle comes
        // from the clock alone, so all stacks spin in step.
        glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
        m = glm::rotate(m, angle, glm::vec3(0.0f, 0.0f, 1.0f));
        m = glm::scale(m, glm::vec3(0.5f));
        // The shift centres the unit cube on the origin before scaling and turning, so it ends up
        // within 0.25 of the position along its own axes.
        drawBlockIconModel(context, display, glm::translate(m, glm::vec3(-0.5f)), stack);
        return;
    }
    if (const Material* icon = ItemDrawing::iconOf(*item)) display.drawMeshedIcon(context, *icon, position);
}

void EntityDrawing::drawItemFlat(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                                 const ItemStack& stack) {
    const Item* item = stack.getItem();
    if (!item) return;
    if (dynamic_cast<const BlockItem*>(item)) {
        // Centred in x and y but not in z: a unit block model spans −0.25 to 0.25 across and 0 to
        // 0.5 upwards, resting on the plane of the transform.
        const glm::mat4 m = glm::scale(transform, glm::vec3(0.5f));
        drawBlockIconModel(context, display, glm::translate(m, glm::vec3(-0.5f, -0.5f, 0.0f)), stack);
        return;
    }
    // An item without an icon material draws nothing.
    if (const Material* icon = ItemDrawing::iconOf(*item)) display.drawMeshedIconFlat(context, *icon, transform);
}

void EntityDrawing::drawBlockIconModel(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                                       const ItemStack& stack) {
    const Block* block = stack.getBlock();
    if (!block || !block->getIconModel()) return;
    // Set after the checks, so a stack with no block or no icon model leaves the drawer's current
    // matrix untouched.
    display.getFrameDrawer()->setModelMatrix(transform);
    block->getIconModel()->draw(context, display);
}
