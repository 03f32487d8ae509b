/*
 * Tests the item and block tables together with the stacks built from them. The suite registers
 * the test items and three lamp blocks once, and the tests then look names up, list all stacks,
 * replace a kind, and merge, encode and decode block stacks. Because the tables are shared by the
 * whole suite, the tests compare against counts taken at run time instead of fixed numbers. The
 * last test empties the item table and fills it again, so that tests running after it still find
 * their items.
 */
#include "items/ItemRegistry.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "items/BlockItem.h"
#include "items/ItemStack.h"
#include "serial/SerialContainers.h"
#include "support/ItemText.h"
#include "support/TestItems.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testitems::text;

// A plain block with a display name and a light.
class LampBlock : public Block {
public:
    using Block::Block;
    void loadBlockSprites(BlockAtlas&, Bitmap&, VoxelSprite&) override {}
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0; }
    bool isFullyOpaque() override { return true; }
    // Red depends on the meta, so meta 0 gives (1, 0.5, 0.25), the glow that BlockStacks expects
    // of a fresh stone stack.
    glm::vec3 getLightColor(uint8_t meta) override { return glm::vec3(meta + 1, 0.5f, 0.25f); }
};

// Set in SetUpTestSuite from the references the block registry returns. Tests compare blocks by
// these addresses, so they hold only until the registry is shut down.
Block* stone = nullptr;
Block* dirt = nullptr;
Block* renamed = nullptr;

class ItemRegistryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testitems::registerTestItems();
        blockRegistry.registerAllBlocks();
        // Stone gets a grinding output and dirt gets none, so BlockStacks can check both outcomes.
        stone = &blockRegistry.registerBlock<LampBlock>("test:stone", "Stone", 1.0f).grindsTo("main:stick");
        dirt = &blockRegistry.registerBlock<LampBlock>("test:dirt", "Dirt", 1.0f);
        // Registered only under the name ending in X; BlockStacks decodes "main:lamp" and expects
        // to get this block.
        renamed = &blockRegistry.registerBlock<LampBlock>("main:lampX", "Lamp", 1.0f);
    }
    static void TearDownTestSuite() { blockRegistry.shutdown(); }

    static size_t blockCount() {
        size_t count = 0;
        blockRegistry.forEachBlock([&](Block&) { ++count; });
        return count;
    }
};

TEST_F(ItemRegistryTest, LookupNeverInserts) {
    // Counting before the failed lookups shows whether a miss leaves an entry behind, as
    // operator[] on a standard map would.
    size_t total = itemRegistry.getTotalItems();
    EXPECT_EQ(itemRegistry.getItemByName("main:nothing"), nullptr);
    EXPECT_EQ(itemRegistry.getItemByName(""), nullptr);
    EXPECT_EQ(itemRegistry.getTotalItems(), total);
    ASSERT_NE(itemRegistry.getItemByName("main:stick"), nullptr);
    EXPECT_EQ(itemRegistry.getItemByName("main:stick")->getName(), "main:stick");
    EXPECT_NE(dynamic_cast<BlockItem*>(itemRegistry.getItemByName("main:block")), nullptr);
}

TEST_F(ItemRegistryTest, AllStacksListKindsThenBlocks) {
    std::vector<ItemStack> all;
    itemRegistry.getAllStacks(all);
    // The block item kind adds no stack of its own, hence the minus one, and each block adds one.
    // With 10 kinds and 4 blocks the list would hold 9 + 4 = 13 stacks.
    ASSERT_EQ(all.size(), itemRegistry.getTotalItems() - 1 + blockCount());
    size_t kinds = itemRegistry.getTotalItems() - 1;
    std::set<std::string> names;
    for (size_t k = 0; k < kinds; ++k) {
        EXPECT_EQ(all[k].getStackSize(), 1);
        EXPECT_EQ(all[k].getConstStatePtr(), nullptr);
        EXPECT_NE(all[k].getItem()->getName(), "main:block") << "the block item only appears through blocks";
        names.insert(all[k].getItem()->getName());
    }
    // The set drops duplicates, so equal sizes mean that no kind is listed twice.
    EXPECT_EQ(names.size(), kinds);
    std::set<Block*> blocks;
    for (size_t k = kinds; k < all.size(); ++k) {
        EXPECT_EQ(text(all[k]), "main:block*1");
        blocks.insert(all[k].getBlock());
    }
    std::set<Block*> registered;
    blockRegistry.forEachBlock([&](Block& block) { registered.insert(&block); });
    EXPECT_EQ(blocks, registered);
    EXPECT_TRUE(blocks.contains(&blockRegistry.getAirBlock()) && blocks.contains(stone) && blocks.contains(dirt) &&
                blocks.contains(renamed));
}

TEST_F(ItemRegistryTest, RegisteringAgainReplacesTheKind) {
    size_t total = itemRegistry.getTotalItems();
    auto* first = itemRegistry.registerItem<testitems::PlainItem>("main:spare", "Spare");
    first->setMaxStackSize(16).grindsTo("main:stick");
    EXPECT_EQ(itemRegistry.getItemByName("main:spare")->getMaxStackSize(), 16);
    auto* second = itemRegistry.registerItem<testitems::PlainItem>("main:spare", "Spare again");
    EXPECT_EQ(itemRegistry.getItemByName("main:spare"), second);
    // Two registrations under one name add a single entry. This needs "main:spare" to be absent
    // when the total is taken.
    EXPECT_EQ(itemRegistry.getTotalItems(), total + 1);
}

TEST_F(ItemRegistryTest, BlockStacks) {
    ItemStack stones = BlockItem::makeStack(*stone, 200), moreStones = BlockItem::makeStack(*stone, 100);
    ItemStack dirtStack = BlockItem::makeStack(*dirt, 1);
    EXPECT_EQ(stones.getBlock(), stone);
    EXPECT_EQ(stones.getMaxStackSize(), 256);
    EXPECT_FALSE(stones.canMergeFrom(dirtStack));
    EXPECT_FALSE(stones.canMergeFrom(ItemStack("main:stick", 1)));
    EXPECT_NE(stones, BlockItem::makeStack(*dirt, 200));
    // The limit is 256, so 200 stones take 56 of the other 100 and leave 44 there.
    stones.leftMergeFrom(moreStones);
    EXPECT_EQ(stones.getStackSize(), 256);
    EXPECT_EQ(moreStones.getStackSize(), 44);
    EXPECT_EQ(moreStones.getBlock(), stone);

    // Names, grinding and glow are the block's own.
    EXPECT_EQ(stones.getDisplayName(), "Stone");
    EXPECT_EQ(text(stones.getItem()->getGrindingOutput(stones)), "main:stick*1");
    EXPECT_TRUE(dirtStack.getItem()->getGrindingOutput(dirtStack).isEmpty());
    EXPECT_EQ(stones.getItem()->getGlowColor(stones), glm::vec3(1, 0.5f, 0.25f));
    // Built straight from the kind, this stack has no block, so name, grinding output and glow
    // must fall back to empty values instead of reaching through a null block.
    ItemStack bare(itemRegistry.getItemByName("main:block"), 1);
    EXPECT_EQ(bare.getBlock(), nullptr);
    EXPECT_EQ(bare.getDisplayName(), "");
    EXPECT_TRUE(bare.getItem()->getGrindingOutput(bare).isEmpty());
    EXPECT_EQ(bare.getItem()->getGlowColor(bare), glm::vec3(0));

    // The state is the block's name; an old name finds its "X" form.
    Bytes bytes = serialize(dirtStack);
    Bytes state{'t', 'e', 's', 't', ':', 'd', 'i', 'r', 't', 0x00};
    // The last 10 bytes are the nine characters of the name and its closing zero.
    EXPECT_TRUE(std::equal(state.begin(), state.end(), bytes.end() - 10));
    ItemStack back;
    ASSERT_EQ(SerialCodec<ItemStack>::decode(bytes.data(), bytes.size(), back), bytes.size());
    EXPECT_EQ(back, dirtStack);

    auto blockEntry = [](const std::string& blockName) {
        // The count byte holds the size less one: 0x02 reads back as 3 items. The state length
        // that follows includes the closing zero, so "main:lamp" gives 10.
        Bytes entry{'m', 'a', 'i', 'n', ':', 'b', 'l', 'o', 'c', 'k', 0x00, 0x02};
        IntSerialCodec<uint32_t>::encode(entry, static_cast<uint32_t>(blockName.size() + 1));
        serializeInto(entry, blockName);
        return entry;
    };
    Bytes old = blockEntry("main:lamp");
    ASSERT_EQ(SerialCodec<ItemStack>::decode(old.data(), old.size(), back), old.size());
    EXPECT_EQ(back.getBlock(), renamed);
    EXPECT_EQ(back.getStackSize(), 3);
    // A block this build does not know: the stack is dropped, never kept
    // without a block.
    Bytes gone = blockEntry("main:gone");
    // Here back still holds the lamp stack, so decoding must clear it. The full entry still counts
    // as read, which lets a reader go on to whatever follows it.
    ASSERT_EQ(SerialCodec<ItemStack>::decode(gone.data(), gone.size(), back), gone.size());
    EXPECT_TRUE(back.isEmpty());

    auto given = ItemStack::fromItemOrBlockName("test:dirt", 12);
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(given->getBlock(), dirt);
    EXPECT_EQ(given->getStackSize(), 12);
    // One above the limit of 256 is refused outright, not cut down to fit.
    EXPECT_FALSE(ItemStack::fromItemOrBlockName("test:dirt", 257).has_value());
    // The block item kind by its own name would be a stack of no block.
    EXPECT_FALSE(ItemStack::fromItemOrBlockName("main:block", 12).has_value());
}

TEST_F(ItemRegistryTest, ShutdownEmptiesTheTable) {
    itemRegistry.shutdown();
    EXPECT_EQ(itemRegistry.getTotalItems(), 0u);
    EXPECT_EQ(itemRegistry.getItemByName("main:stick"), nullptr);
    // SetUpTestSuite does not run again between tests, so the items have to be put back here.
    testitems::registerTestItems();
    EXPECT_NE(itemRegistry.getItemByName("main:stick"), nullptr);
}

} // namespace
