#pragma once
// The one table of block types, filled at session start and read-only until
// shutdown. Types are found by their full name ("main:" and the block's
// name); the air block stands for every unknown name. Numeric ids belong to
// each world: a block's id is its position in the world's block-name table.
//
// A server only derives the collision boxes (loadBoxesOnServer). On a client
// the loading screen runs the registry's loading tasks instead: per block
// loadBlockSprites as here, then the icon's upload, icon model and map
// colour, then the atlas's palette upload. They need the graphics context,
// so they are defined with the renderer in the client's library, as members
// of this class (Block lets the registry set its icon, model and colour).
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "blocks/BlockAtlas.h"

class Block;
class ItemStack;

class BlockRegistry {
public:
    // Variant flags of registerBlock.
    static constexpr int slabVariant = 1;
    static constexpr int stairsVariant = 2;

    // Builds the block catalogue; "main:air" first.
    void registerAllBlocks();
    // Deletes every block and empties the atlas of their sprites. Lookups
    // afterwards find nothing but fail cleanly.
    void shutdown();
    // The server's stand-in for the loading tasks: every block loads its
    // sprites against the atlas with a scratch icon, deriving its collision
    // boxes; nothing touches a GPU.
    void loadBoxesOnServer();

    // Makes a block of class B from the name and the arguments, enters it
    // under the name and after the blocks registered so far, then, per flag,
    // its slab ("<name>Slab") and stairs ("<name>Stairs") variants right
    // after it. Variants are made of sprite blocks only.
    template <typename B, typename... Args>
    B& registerBlock(int flags, const std::string& name, Args&&... args) {
        B* block = new B(std::string(name), std::forward<Args>(args)...);
        enter(name, block);
        if (flags != 0) registerVariants(*block, flags);
        return *block;
    }
    template <typename B, typename... Args>
    B& registerBlock(const std::string& name, Args&&... args) {
        return registerBlock<B>(0, name, std::forward<Args>(args)...);
    }

    // The air block for a name that is not registered.
    Block& getBlockByName(const std::string& name) const;
    bool isValidBlock(const std::string& name) const;
    Block& getAirBlock() const;
    // The same, or null while there is none; for hot paths that skip air.
    Block* findAirBlock() const { return airBlock; }
    // In registration order.
    void forEachBlock(const std::function<void(Block&)>& f) const;
    // Appends one block item stack of every block.
    void getAllStacks(std::vector<ItemStack>& out) const;
    // Appends to a world's block-name table every registered name it lacks.
    // Names already present keep their positions: a block's id in a world is
    // its index in the table, so stored ids never change.
    void assignBlockIds(std::vector<std::string>& table) const;

    // The atlas's node array, for the renderer's voxel tree; node 0 is eight
    // air leaves.
    const std::vector<BlockAtlas::Node>& getAtlasNodes() const { return atlas.getNodes(); }
    BlockAtlas& getAtlas() { return atlas; }

    // The number of registered block types.
    size_t getTotalBlocks() const { return blocks.size(); }

private:
    // Catalogue families: the five dyed blocks of a colour with their
    // variants; a uniform block with its variants, pillar and engraved form.
    void registerDyedBlocks(const std::string& color);
    void registerDecorativeUniformStone(const std::string& name, const std::string& displayName, float hardness,
                                        const std::string& texture);
    void registerDecorativeUniformGlass(const std::string& name, const std::string& displayName, float hardness,
                                        const std::string& texture);

    void enter(const std::string& name, Block* block);
    void registerVariants(Block& base, int flags);

    std::unordered_map<std::string, Block*> blocksByName;
    std::vector<Block*> blocks;
    Block* airBlock = nullptr;
    BlockAtlas atlas;
};

extern BlockRegistry blockRegistry;
