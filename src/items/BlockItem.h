#pragma once
// The one item kind of blocks, "main:block": a stack of it carries the block
// it stands for as its state. Blocks make their stacks with `makeStack`.
//
// State encoding: the block's name and 00; a name this build no longer has
// is also looked up with "X" appended (the renamed forms of old blocks).
//
// Using a stack on a block face places its block next to that face.
#include <string>

#include "items/StatefulItem.h"

class Block;

struct BlockItemState {
    Block* block = nullptr;
    bool operator==(const BlockItemState&) const = default;
};

template<>
struct SerialCodec<BlockItemState> {
    static void encode(std::vector<uint8_t>& out, const BlockItemState& state);
    // Fails (0) for a name that is no registered block, with or without "X".
    static size_t decode(const uint8_t* data, size_t length, BlockItemState& state);
};

class BlockItem : public StatefulItem<BlockItemState> {
public:
    explicit BlockItem(std::string name);

    // The block of the stack; null for a stack without a state.
    Block* getBlockInStack(const ItemStack& stack) const;

    // Same kind and the same block.
    bool canMerge(const ItemStack& a, const ItemStack& b) const override;
    // The block's display name, grinding output and light colour at meta 0;
    // a stack without a block has the base kind's answers.
    std::string getDisplayName(const ItemStack& stack) const override;
    ItemStack getGrindingOutput(const ItemStack& stack) const override;
    glm::vec3 getGlowColor(const ItemStack& stack) const override;
    // The whole stack: its block is what others see held and lit.
    ItemStack shownToOthers(const ItemStack& stack) const override;
    void draw(GraphicsContext& context, int x, int y, const ItemStack& stack) const override;
    void draw3D(GraphicsContext& context, WorldDisplay& display, const glm::vec3& position,
                const ItemStack& stack) const override;
    void drawFlat(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                  const ItemStack& stack) const override;
    // Places the stack's block on the cell beyond the clicked face, unless an
    // entity would collide with it, the cell's block may not be replaced or
    // the block refuses the spot; a placed block takes one item and tells
    // the actor.
    void onUse(LocalWorld& world, IWorldActor& actor, ItemStack& stack, const glm::vec<3, cint<int>>& position,
               Side face) const override;
    // The moved-item trigger, then "main:BlockMoved::" with the block's name.
    void onMovedBy(Player& player, const ItemStack& stack) const override;

    // `count` of the block as a stack of "main:block" (the empty stack when
    // that kind is not registered or the count is 0).
    static ItemStack makeStack(Block& block, int count);
    // The registered block of that name, or null.
    static Block* findBlock(const std::string& blockName);
    // The block's name, empty for none.
    static std::string nameOf(const Block* block);
};
