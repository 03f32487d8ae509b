#pragma once
// A small local world for the block kinds' tests: stone below z = 0 and air
// above, the chunks around the origin held ready, placement through the
// block item, a player, the dropped stacks, and a block that records what it
// is told. The catalogue's blocks are registered with plain stand-ins for
// the names it does not hold yet.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "World/Chunk.h"
#include "World/ChunkHandle.h"
#include "World/LocalWorld.h"
#include "blocks/BasicBlock.h"
#include "blocks/BlockAtlas.h"
#include "blocks/BlockRegistry.h"
#include "blocks/kinds/Glass.h"
#include "blocks/kinds/UniformBlock.h"
#include "core/Async.h"
#include "core/Bitmap.h"
#include "core/VoxelSprite.h"
#include "entities/ItemEntity.h"
#include "entities/Player.h"
#include "items/ItemRegistry.h"
#include "items/IWorldActor.h"
#include "support/AssetFixture.h"
#include "support/PlayerFixtures.h"
#include "support/TestItems.h"
#include "worldgen/WorldGenerator.h"

namespace testutil {

// Not solid, and any placed block may take its cell, as a fluid.
class StandInFluid : public BasicBlock {
public:
    explicit StandInFluid(std::string name) : BasicBlock(std::move(name), "Fluid", 1, "water") {}
    bool canReplaceWithPlacedBlock() override { return true; }
    bool isFullyOpaque() override { return false; }
    void getCollisionBoxes(World&, Position, std::vector<BoundingBox<fixed>>&) override {}
};

// Records the sides of the neighbour updates it is told of.
class ListeningBlock : public BasicBlock {
public:
    explicit ListeningBlock(std::string name) : BasicBlock(std::move(name), "Listener", 1, "listener") {}
    void onNeighborUpdated(LocalWorld&, Position position, Side side) override {
        updates.push_back({position, side.asNumber()});
    }
    std::vector<std::pair<Position, int>> updates;
};

// Places blocks looking towards one horizontal side.
class TestActor : public IWorldActor {
public:
    explicit TestActor(Side facing = Side::North) : facing(facing) {}
    Side getSideFacing2D() const override { return facing; }
    bool isUsingItemDirectly() const override { return true; }
    void achieve(const std::string&, int) override {}
    Side facing;
};

// The catalogue with plain stand-ins for what the kinds' tests meet and it
// does not hold yet, "test:listener", and the items with "main:screwdriver"
// and "test:recorder" (records its uses); emptied again at the end.
struct KindCatalogue {
    KindCatalogue() {
        blockRegistry.registerAllBlocks();
        for (const char* name : {"main:stone", "main:stoneMarble"})
            if (!blockRegistry.isValidBlock(name))
                blockRegistry.registerBlock<UniformBlock>(BlockRegistry::slabVariant | BlockRegistry::stairsVariant,
                                                          name, "Stand-in", 150, "stone");
        for (const char* name : {"main:dirt", "main:grass", "main:sand", "main:farmland", "main:wheatSeeds"})
            ensure<BasicBlock>(name, "Stand-in", 1, "stone");
        ensure<StandInFluid>("main:waterBlock");
        ensure<Glass>("main:glass", "Glass", "glass");
        blockRegistry.registerBlock<ListeningBlock>("test:listener");
        testitems::registerTestItems();
        if (!itemRegistry.getItemByName("main:screwdriver"))
            itemRegistry.registerItem<testitems::PlainItem>("main:screwdriver", "Screwdriver");
        itemRegistry.registerItem<UseRecorder>("test:recorder");
    }
    ~KindCatalogue() {
        itemRegistry.shutdown();
        blockRegistry.shutdown();
    }
    KindCatalogue(const KindCatalogue&) = delete;
    KindCatalogue& operator=(const KindCatalogue&) = delete;

    // Registers a block of the kind under the name unless the name is taken.
    template <typename B, typename... Args>
    static void ensure(const std::string& name, Args&&... args) {
        if (!blockRegistry.isValidBlock(name)) blockRegistry.registerBlock<B>(name, std::forward<Args>(args)...);
    }
};

// Stone below z = 0. While `holding` is set, chunks outside the eight
// around the origin do not finish loading, so a test can count on a chunk
// not being ready however fast the workers are.
class FlatStoneGenerator : public WorldGenerator {
public:
    explicit FlatStoneGenerator(int stoneId) : stoneId(stoneId) {}
    void generateChunk(Chunk& chunk) override {
        const auto& at = chunk.getPosition();
        auto near = [](int v) { return v >= -16 && v < 16; };
        while (holding.load() && !(near(at.x) && near(at.y) && near(at.z))) std::this_thread::yield();
        if (at.z < 0) chunk.prefill(stoneId, 0);
    }
    GeneratorNode getWeatherGenNode() const override { return GeneratorNode(0); }

    std::atomic<bool> holding{false};

private:
    int stoneId;
};

class KindWorld : public LocalWorld {
public:
    // Register the kinds a test needs before: the block table is the
    // registry's at construction.
    explicit KindWorld(const std::string& path) {
        static bool poolStarted = (initAsync(), true);
        (void)poolStarted;
        store.create(path);
        // Air is id 0 in every world.
        std::vector<std::string> table = {"main:air"};
        blockRegistry.assignBlockIds(table);
        onBlockTableLoaded(table);
        auto flat = std::make_unique<FlatStoneGenerator>(getBlockId("main:stone"));
        flatGenerator = flat.get();
        generator = std::move(flat);
        for (int x = -16; x < 16; x += 16)
            for (int y = -16; y < 16; y += 16)
                for (int z = -16; z < 16; z += 16) handles.push_back(requestChunk(Position(x, y, z)));
        auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        ready = true;
        for (ChunkHandle& handle : handles) {
            std::shared_ptr<Chunk> chunk = handle;
            while (!chunk->isReady() && ready)
                if (std::chrono::steady_clock::now() > until) ready = false;
                else std::this_thread::yield();
        }
    }
    ~KindWorld() override {
        flatGenerator->holding = false;
        handles.clear();
        beginClosing();
        awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
    }

    // Whether every chunk around the origin came ready.
    bool isReady() const { return ready; }

    // From now on, chunks other than the eight around the origin stay not
    // ready until the world closes.
    void holdOtherChunks() { flatGenerator->holding = true; }
    // They load again.
    void releaseOtherChunks() { flatGenerator->holding = false; }

    // "<not loaded>" where the chunk is not ready.
    std::string nameAt(const Position& position) {
        Block* block = getBlockAt(position);
        return block ? block->getName() : "<not loaded>";
    }
    int metaAt(const Position& position) { return getBlockMeta(position).value_or(-1); }

    // Places the block as a player does, with a stack of it used on the
    // face of the neighbour on `side` (the face the new block attaches to);
    // whether the block took the cell.
    bool place(IWorldActor& actor, const Position& position, const std::string& name, Side side) {
        ItemStack stack = blockRegistry.getBlockByName(name).toItemStack(1);
        if (stack.isEmpty()) return false;
        stack.getItem()->onUse(*this, actor, stack, position + side.out(), side.opposite());
        return stack.isEmpty();
    }
    bool place(const Position& position, const std::string& name, Side side = Side::Bottom) {
        TestActor actor;
        return place(actor, position, name, side);
    }
    // A block change with notification, asking nobody.
    void set(const Position& position, const std::string& name, uint8_t meta = 0) {
        setBlockAt(position, name, meta, true);
    }

    // The stacks of the item entities spawned so far; removes them.
    std::vector<ItemStack> takeDrops() {
        std::vector<ItemStack> stacks;
        std::vector<uint64_t> ids;
        forEachEntity([&](std::shared_ptr<Entity> entity) {
            if (auto item = std::dynamic_pointer_cast<ItemEntity>(entity)) {
                stacks.push_back(item->getStack());
                ids.push_back(entity->getId());
            }
        });
        for (uint64_t id : ids) despawnEntity(id);
        return stacks;
    }

    std::shared_ptr<Player> addPlayer() {
        auto player = std::make_shared<Player>(*this, "main:player", allocEntityId(), "tester");
        entities[player->getId()] = player;
        return player;
    }

    // Loads the block's sprites for its collision boxes. No texture is
    // found, so each state's boxes are filled whole.
    static void loadSprites(Block& block) {
        AssetFixture tree;
        BlockAtlas atlas;
        Bitmap icon(glm::uvec2(8, 8));
        VoxelSprite iconSprite(glm::ivec3(8));
        block.loadBlockSprites(atlas, icon, iconSprite);
    }

private:
    std::vector<ChunkHandle> handles;
    FlatStoneGenerator* flatGenerator = nullptr;
    bool ready = false;
};

} // namespace testutil
