#pragma once
// How the client draws the world's entities and the items it shows in the
// world as voxel models: players as their model turned by their yaw with
// their name tag above, the cracks of the block they dig, the displayed
// player's block selector and each player's carried light; dropped stacks as
// their item spinning in place; a mining rig's axles, joint, pipe and laser;
// and items lying flat (on belts). Entity and item kinds live in the core library, which draws
// nothing; the frame drawer calls these for every entity each frame. Every
// position is relative to the displayed player's eye, so far from the origin
// the floats keep their precision.
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "core/BoundingBox.h"
#include "core/LightSource.h"
#include "core/fixed.h"
#include "entities/MiningRigEntity.h"

class Entity;
class Model;
class GraphicsContext;
class ItemStack;
class Player;
class WorldDisplay;

class EntityDrawing {
public:
    // The entity's look, when its kind has one.
    static void draw(Entity& entity, GraphicsContext& context, WorldDisplay& display);
    // Everything of a player for one frame: its model (our own only from
    // the third-person camera) with its name tag, the block selector while
    // it is the displayed player and the HUD is shown, the cracks of the
    // block it digs, and its carried light.
    static void drawPlayer(Player& player, GraphicsContext& context, WorldDisplay& display);
    // The model of `player` (its skin's, or the built-in one) seen by
    // `viewer`, and its name tag.
    static void drawPlayerModel(Player& player, const Player& viewer, GraphicsContext& context,
                                WorldDisplay& display);
    // translate(position − eye) · rotate(yaw about (0, 0, −1)) · translate(−0.5, −0.5, 0).
    static glm::mat4 playerModelMatrix(const Player& player, const Player& viewer);
    // translate(position − eye + (0, 0, 3)) · a turn about z that shows the
    // tag's reading side (+y) to the viewer's eye · scale 0.5 · translate(offset).
    static glm::mat4 nameTagMatrix(const Player& player, const Player& viewer, const glm::vec3& tagOffset);

    // The crack stage of a dig: trunc(progress / hardness × 8) up to 7, and
    // 0 (no cracks) below 1 or for a ratio that is not a number.
    static int crackStage(float progress, float hardness);
    // The model of a crack stage from 1 to 7; null for others.
    static const std::shared_ptr<Model>& getCracks(int stage);
    // Where a digging player's cracks go: the crack stage (0 when none are
    // drawn) and, from stage 1, the dug block's collision boxes.
    static int collectCracks(Player& player, std::vector<BoundingBox<fixed>>& boxes);

    // What the block selector tints: the blocks the selected tool would
    // take at the block the view ray (8 blocks) meets, green where it can
    // dig, red where not; no blocks without a hit.
    struct BlockSelection {
        std::vector<glm::vec<3, cint<int>>> blocks;
        glm::vec4 tint{0.0f};
    };
    static BlockSelection selectBlocks(Player& player);
    static void drawBlockSelector(Player& player, WorldDisplay& display);

    // The light a player carries: the glow of its hot bar plus the world's
    // player light on every channel, at its eye (in voxels), steady.
    static LightSource carriedLight(Player& player);

    // A mining rig's parts seen by the displayed player.
    static void drawMiningRig(const MiningRigEntity& rig, GraphicsContext& context, WorldDisplay& display);
    static const std::shared_ptr<Model>& modelOf(MiningRigEntity::DrawnPart part);

    // The stack's item spinning at a position relative to the eye.
    static void drawItem3D(GraphicsContext& context, WorldDisplay& display, const glm::vec3& position,
                           const ItemStack& stack);
    // The stack's item lying flat under a model matrix (relative to the eye).
    static void drawItemFlat(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                             const ItemStack& stack);

private:
    // A block item's icon model under the model matrix; nothing when its block has none.
    static void drawBlockIconModel(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                                   const ItemStack& stack);
};
