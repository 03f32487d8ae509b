#pragma once
// How the client draws the world's entities and the items it shows in the
// world as voxel models: players as the player model turned by their yaw,
// dropped stacks as their item spinning in place, and items lying flat (on
// belts). Entity and item kinds live in the core library, which draws
// nothing; the frame drawer calls these for every entity each frame. Every
// position is relative to the displayed player's eye, so far from the origin
// the floats keep their precision.
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class Entity;
class GraphicsContext;
class ItemStack;
class Player;
class WorldDisplay;

class EntityDrawing {
public:
    // The entity's look, when its kind has one.
    static void draw(Entity& entity, GraphicsContext& context, WorldDisplay& display);
    // The player model of `player` seen by `viewer`.
    static void drawPlayerModel(const Player& player, const Player& viewer, GraphicsContext& context,
                                WorldDisplay& display);
    // translate(position − eye) · rotate(yaw about (0, 0, −1)) · translate(−0.5, −0.5, 0).
    static glm::mat4 playerModelMatrix(const Player& player, const Player& viewer);

    // The stack's item spinning at a position relative to the eye.
    static void drawItem3D(GraphicsContext& context, WorldDisplay& display, const glm::vec3& position,
                           const ItemStack& stack);
    // The stack's item lying flat under a model matrix (relative to the eye).
    static void drawItemFlat(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                             const ItemStack& stack);
};
