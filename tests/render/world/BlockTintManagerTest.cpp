// Per-position tints of one frame: set, replaced, colliding positions pushed
// one table deeper, the tables handed to the GPU and read back from it with
// the terrain program's walk, and an empty trie afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/vk/DescriptorSet.h"
#include "render/vk/DescriptorSetLayout.h"
#include "render/world/BlockTintManager.h"
#include "support/client/FrameFixture.h"

namespace block_tint_manager_test {

using Entry = BlockTintManager::TintEntry;
using Table = BlockTintManager::HashTableNode;

// The terrain program's lookup: from table 0 at depth 1, the slot of the
// position; a record must hold the position itself.
std::optional<uint32_t> findTint(const std::vector<Table>& tables, const std::vector<Entry>& entries,
                                 glm::ivec3 position, int* depthFound = nullptr) {
    const glm::uvec3 p = glm::uvec3(position) & glm::uvec3(0x1FFF);
    uint32_t table = 0;
    for (uint32_t depth = 1; depth < 64; ++depth) {
        if (table >= tables.size()) return std::nullopt;
        const uint32_t value = tables[table].slots[BlockTintManager::posHash(p, depth - 1) & 0xFF];
        if (value == 0) return std::nullopt;
        if (value & 0x80000000) {
            const uint32_t index = value & 0x7FFFFFFF;
            if (index >= entries.size()) return std::nullopt;
            const Entry& entry = entries[index];
            if (entry.x != p.x || entry.y != p.y || entry.z != p.z) return std::nullopt;
            if (depthFound) *depthFound = int(depth);
            return entry.color;
        }
        table = value;
    }
    return std::nullopt;
}

class BlockTintManagerTest : public testutil::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        layout = Vk::DescriptorSetLayout::Builder()
                     .addBinding(0, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, 1, VK_SHADER_STAGE_FRAGMENT_BIT)
                     .addBinding(1, VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER, 1, VK_SHADER_STAGE_FRAGMENT_BIT)
                     .build(context->getDevice());
        keep.push_back(layout);
    }
    static std::vector<Table> tablesOf(const BlockTintManager& tints) {
        const auto& nodes = tints.getNodes();
        return std::vector<Table>(nodes.data(), nodes.data() + nodes.size());
    }
    static std::vector<Entry> entriesOf(const BlockTintManager& tints) {
        const auto& entries = tints.getEntries();
        return std::vector<Entry>(entries.data(), entries.data() + entries.size());
    }
    // Two positions whose slots collide in the root table.
    static std::pair<glm::ivec3, glm::ivec3> rootCollision() {
        const glm::ivec3 first(5, 6, 7);
        const uint32_t slot = BlockTintManager::posHash(glm::uvec3(first), 0) & 0xFF;
        for (int x = 0;; ++x) {
            glm::ivec3 other(x, 100, 3);
            if ((BlockTintManager::posHash(glm::uvec3(other), 0) & 0xFF) == slot) return {first, other};
        }
    }

    std::shared_ptr<Vk::DescriptorSetLayout> layout;
};

TEST_F(BlockTintManagerTest, TintsAreSetReplacedAndFoundThroughTheTables) {
    BlockTintManager tints(layout);
    const glm::vec4 red(1, 0, 0, 0.5f), green(0, 1, 0, 1), blue(0, 0, 1, 1);
    tints.setTintAt({1, 2, 3}, red);
    tints.setTintAt({1, 2, 3}, green);
    EXPECT_EQ(tints.getEntries().size(), 1u);
    EXPECT_EQ(findTint(tablesOf(tints), entriesOf(tints), {1, 2, 3}), BlockTintManager::packColor(green));
    EXPECT_EQ(BlockTintManager::packColor(green), 0xFF00FF00u); // red in the lowest byte
    EXPECT_EQ(BlockTintManager::packColor(red), 0x800000FFu);

    // Coordinates are taken modulo 8192: the same record.
    tints.setTintAt({1 + 8192, 2 - 8192, 3 + 3 * 8192}, blue);
    EXPECT_EQ(tints.getEntries().size(), 1u);
    EXPECT_EQ(findTint(tablesOf(tints), entriesOf(tints), {1, 2, 3}), BlockTintManager::packColor(blue));
    EXPECT_EQ(findTint(tablesOf(tints), entriesOf(tints), {-8191, 2, 3}), BlockTintManager::packColor(blue));
    EXPECT_EQ(findTint(tablesOf(tints), entriesOf(tints), {2, 2, 3}), std::nullopt);

    // Two positions with one root slot go one table deeper, both still found.
    auto [first, second] = rootCollision();
    tints.setTintAt(first, red);
    tints.setTintAt(second, green);
    int depthFirst = 0, depthSecond = 0;
    EXPECT_EQ(findTint(tablesOf(tints), entriesOf(tints), first, &depthFirst), BlockTintManager::packColor(red));
    EXPECT_EQ(findTint(tablesOf(tints), entriesOf(tints), second, &depthSecond), BlockTintManager::packColor(green));
    EXPECT_GE(depthFirst, 2);
    EXPECT_EQ(depthFirst, depthSecond);
    EXPECT_EQ(tints.getNodes().size(), size_t(depthFirst));
}

TEST_F(BlockTintManagerTest, AFrameOfManyTintsReachesTheGpuAndTheNextFrameStartsEmpty) {
    BlockTintManager tints(layout);
    // More than 128 positions (and so more than 128 records): the lists grow.
    std::vector<std::pair<glm::ivec3, glm::vec4>> set;
    for (int i = 0; i < 300; ++i)
        set.push_back({{i * 7 - 1000, i % 13, -i}, {float(i % 5) / 4, float(i % 3) / 2, 1, 1}});
    for (const auto& [position, color] : set) tints.setTintAt(position, color);
    EXPECT_EQ(tints.getEntries().size(), set.size());
    EXPECT_GT(tints.getEntries().getCapacity(), 128u);
    const uint64_t tableCount = tints.getNodes().size(), entryCount = tints.getEntries().size();

    // The buffers handed over are the ones filled; the frame that binds them
    // runs, and they are read as the terrain program finds them.
    std::shared_ptr<Vk::Buffer> tableBuffer = tints.getNodes().getBuffer();
    std::shared_ptr<Vk::Buffer> entryBuffer = tints.getEntries().getBuffer();
    std::shared_ptr<Vk::DescriptorSet> handed;
    ASSERT_TRUE(recordFrame([&](GraphicsContext&) { handed = tints.getDescSet(); }));
    ASSERT_NE(handed, nullptr);
    std::vector<Table> tables(tableCount);
    std::vector<Entry> entries(entryCount);
    std::memcpy(tables.data(), tableBuffer->hostdata(), tableCount * sizeof(Table));
    std::memcpy(entries.data(), entryBuffer->hostdata(), entryCount * sizeof(Entry));
    for (const auto& [position, color] : set)
        EXPECT_EQ(findTint(tables, entries, position), BlockTintManager::packColor(color)) << position.x;
    EXPECT_EQ(findTint(tables, entries, {12345, 1, 1}), std::nullopt);

    // The next frame starts with the root table alone and no records.
    EXPECT_EQ(tints.getNodes().size(), 1u);
    EXPECT_EQ(tints.getEntries().size(), 0u);
    EXPECT_NE(tints.getNodes().getBuffer(), tableBuffer);
    EXPECT_EQ(findTint(tablesOf(tints), entriesOf(tints), set[0].first), std::nullopt);
    // Frames keep handing over sets from the same pool.
    for (int frame = 0; frame < 20; ++frame)
        ASSERT_TRUE(recordFrame([&](GraphicsContext&) {
            tints.setTintAt({frame, 0, 0}, glm::vec4(1));
            tints.getDescSet();
        }));
}

} // namespace block_tint_manager_test
