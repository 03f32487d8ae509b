#pragma once
// A small local world over a fresh store for the block kinds' tests: its
// chunks come from a fill function of the test's own, its block table holds
// every registered block, and it steps, settles and reads cells by name.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "World/Chunk.h"
#include "World/ChunkHandle.h"
#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "core/Async.h"
#include "support/WorldClosing.h"
#include "worldgen/WorldGenerator.h"

namespace testutil {

class BlockWorld : public LocalWorld {
public:
    using Fill = std::function<void(BlockWorld& world, Chunk& chunk)>;

    // Chunks start as air and are then filled by `fill` on the load workers.
    BlockWorld(const std::string& path, Fill fill) {
        store.create(path);
        std::vector<std::string> table = {"main:air"};
        blockRegistry.assignBlockIds(table);
        onBlockTableLoaded(table);
        generator = std::make_unique<FillGenerator>(*this, std::move(fill));
    }
    ~BlockWorld() override {
        handles.clear();
        testutil::closeAndPurge(*this);
    }

    // Loads every chunk that meets the cells [min, max] and keeps it loaded;
    // false when one is not ready within a minute.
    bool load(const Position& min, const Position& max) {
        for (int x = int(min.x) & ~15; x <= int(max.x); x += 16)
            for (int y = int(min.y) & ~15; y <= int(max.y); y += 16)
                for (int z = int(min.z) & ~15; z <= int(max.z); z += 16) handles.push_back(requestChunk({x, y, z}));
        auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (ChunkHandle& handle : handles) {
            std::shared_ptr<Chunk> chunk = handle;
            while (!chunk->isReady()) {
                if (std::chrono::steady_clock::now() > until) return false;
                std::this_thread::yield();
            }
        }
        return true;
    }

    // Steps until no signal is pending; the steps taken, or -1 past the limit.
    int settle(int limit = 10000) {
        for (int steps = 0; steps <= limit; ++steps) {
            if (getPendingSignals().empty()) return steps;
            update();
        }
        return -1;
    }
    void step(int count = 1) {
        for (int k = 0; k < count; ++k) update();
    }

    // "" where the chunk is not ready.
    std::string nameAt(const Position& p) {
        Block* block = getBlockAt(p);
        return block ? block->getName() : "";
    }
    int metaAt(const Position& p) { return getBlockMeta(p).value_or(-1); }
    // Sets a cell as a generator would, without any block's handlers.
    void put(const Position& p, const std::string& name, uint8_t meta = 0) {
        std::shared_ptr<Chunk> chunk = getChunk(p);
        chunk->setBlockAndMeta({int(p.x) & 15, int(p.y) & 15, int(p.z) & 15}, getBlockId(name), meta);
    }

private:
    class FillGenerator : public WorldGenerator {
    public:
        FillGenerator(BlockWorld& world, Fill fill) : world(world), fill(std::move(fill)) {}
        void generateChunk(Chunk& chunk) override {
            if (fill) fill(world, chunk);
        }
        GeneratorNode getWeatherGenNode() const override { return GeneratorNode(0); }

    private:
        BlockWorld& world;
        Fill fill;
    };

    std::vector<ChunkHandle> handles;
};

// A fill that sets every cell below z = 0 to the block of that name. While
// `held` is set, chunks whose x is `heldX` do not finish loading.
inline BlockWorld::Fill groundOf(const std::string& name, std::shared_ptr<std::atomic<bool>> held = nullptr,
                                 int heldX = 0) {
    return [name, held, heldX](BlockWorld& world, Chunk& chunk) {
        while (held && held->load() && chunk.getPosition().x == heldX) std::this_thread::yield();
        if (chunk.getPosition().z < 0) chunk.prefill(world.getBlockId(name), 0);
    };
}

} // namespace testutil

#include "blocks/BasicBlock.h"
#include "blocks/kinds/Dirt.h"
#include "blocks/kinds/FluidBlock.h"
#include "blocks/kinds/GrassBlock.h"
#include "blocks/kinds/Pebble.h"
#include "content/FluidRegistry.h"
#include "items/ItemRegistry.h"

namespace testutil {

// An opaque block and one that lets light through, of the tests' own.
class RockBlock : public BasicBlock {
public:
    explicit RockBlock(std::string name) : BasicBlock(std::move(name), "Rock", 100, "rock") {}
    bool isFullyOpaque() override { return true; }
};
class PaneBlock : public BasicBlock {
public:
    explicit PaneBlock(std::string name) : BasicBlock(std::move(name), "Pane", 10, "pane") {}
    bool isFullyOpaque() override { return false; }
};

// The fluids, the items and the block catalogue, with "test:rock" and
// "test:pane", for the life of the object.
struct ScopedCatalogue {
    ScopedCatalogue() {
        fluidRegistry.registerAllFluids();
        blockRegistry.registerAllBlocks();
        itemRegistry.registerAllItems();
        ensure<FluidBlock>("main:waterBlock", "main:water");
        ensure<Dirt>("main:dirt");
        ensure<GrassBlock>("main:grass");
        ensure<Pebble>("main:pebble");
        blockRegistry.registerBlock<RockBlock>("test:rock");
        blockRegistry.registerBlock<PaneBlock>("test:pane");
    }
    ~ScopedCatalogue() {
        itemRegistry.shutdown();
        blockRegistry.shutdown();
        fluidRegistry.shutdown();
    }
    template <typename B, typename... Args>
    static void ensure(const std::string& name, Args&&... args) {
        if (!blockRegistry.isValidBlock(name)) blockRegistry.registerBlock<B>(name, std::forward<Args>(args)...);
    }
    ScopedCatalogue(const ScopedCatalogue&) = delete;
    ScopedCatalogue& operator=(const ScopedCatalogue&) = delete;
};

} // namespace testutil

#include "entities/ItemEntity.h"
#include "items/BlockItem.h"
#include "items/Item.h"
#include "items/ItemStack.h"

namespace testutil {

// "2 main:wheat", or "1 block main:dirt" for a block item.
inline std::string describeStack(const ItemStack& stack) {
    if (stack.isEmpty()) return "empty";
    std::string text = std::to_string(stack.getStackSize()) + " ";
    if (auto* blockItem = dynamic_cast<const BlockItem*>(stack.getItem()))
        return text + "block " + BlockItem::nameOf(blockItem->getBlockInStack(stack));
    return text + stack.getItem()->getName();
}

inline std::vector<std::string> describeStacks(const std::vector<ItemStack>& stacks) {
    std::vector<std::string> out;
    for (const ItemStack& stack : stacks) out.push_back(describeStack(stack));
    return out;
}

// The stacks of the item entities in the world, in no particular order.
inline std::vector<std::string> droppedStacks(World& world) {
    std::vector<std::string> out;
    world.forEachEntity([&](std::shared_ptr<Entity> entity) {
        if (auto* item = dynamic_cast<ItemEntity*>(entity.get())) out.push_back(describeStack(item->getStack()));
    });
    return out;
}

} // namespace testutil
