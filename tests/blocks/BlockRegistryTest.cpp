/*
 * Checks the block registry from registration to shutdown: lookup by name, slab and stairs
 * variants, the assignment of stored IDs, stacks, and the loading of sprites and collision boxes
 * on a server. The fixture registers fluids and the catalogue for every test and remembers the
 * catalogue's size, so that the tests can tell their own blocks from it. Small block classes
 * defined here make box cuts, destruction and loader arguments visible. The registries, the asset
 * manager and the environment are global, so tests that point the assets elsewhere put them back
 * at their end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "World/World.h"
#include "blocks/AirBlock.h"
#include "blocks/BasicBlock.h"
#include "blocks/BlockRegistry.h"
#include "blocks/BlockAtlas.h"
#include "blocks/BlockSprite.h"
#include "blocks/TextureVoxelizer.h"
#include "blocks/SpriteBlock.h"
#include "blocks/kinds/Slab.h"
#include "blocks/kinds/Stairs.h"
#include "core/AssetManager.h"
#include "core/Bitmap.h"
#include "core/VoxelSprite.h"
#include "content/FluidRegistry.h"
#include "items/BlockItem.h"
#include "items/ItemRegistry.h"
#include "items/ItemStack.h"
#include "support/BuildPaths.h"
#include "support/TestUtil.h"
#include "support/EmptyWorld.h"

namespace {

// Has two boxes on purpose: the full cube is the one that variants cut, and the small one shows
// that later boxes pass through unchanged.
class MarbleBlock : public SpriteBlock {
public:
    MarbleBlock(std::string name, std::string displayName, float hardness)
        : SpriteBlock(std::move(name), std::move(displayName), hardness, "marbleTexture", {fullCube()}) {}

    // Static, because the constructor calls it for the base class's argument, before the object
    // exists.
    static Sprite fullCube() {
        Sprite sprite;
        sprite.name = "default";
        sprite.faceTextures.fill("marbleTexture");
        sprite.boxes = {BoundingBox<int>(0, 0, 0, 8, 8, 8), BoundingBox<int>(1, 1, 1, 2, 2, 2)};
        return sprite;
    }
};

// Counts its destruction.
class CountedBlock : public MarbleBlock {
public:
    using MarbleBlock::MarbleBlock;
    // The name can still be read here, since the base classes are destroyed after this body has
    // run. Slabs and stairs made from a CountedBlock are of other classes and don't count.
    ~CountedBlock() override { ++destroyed[getName()]; }
    // Shared by all instances and kept between tests, so a test has to clear it before it counts.
    static inline std::map<std::string, int> destroyed;
};

class BlockRegistryTest : public ::testing::Test {
protected:
    // The catalogue's blocks, whose looks need the fluids; the tests' own blocks follow them.
    void SetUp() override {
        fluidRegistry.registerAllFluids();
        blockRegistry.registerAllBlocks();
        // Taken before a test registers anything. Registration appends, so the tests' own names
        // start at this index.
        catalogueSize = blockRegistry.getTotalBlocks();
    }
    void TearDown() override {
        // Blocks go before the fluids their looks need. Some tests have shut the block registry
        // down already, so a second shutdown must do no harm.
        blockRegistry.shutdown();
        itemRegistry.shutdown();
        fluidRegistry.shutdown();
    }

    // The names registered after the catalogue's.
    std::vector<std::string> addedNames() const {
        std::vector<std::string> names = registeredNames();
        // The clamp matters if the registry holds fewer names than at set-up, as after a shutdown;
        // the result is then empty.
        return std::vector<std::string>(names.begin() + long(std::min(catalogueSize, names.size())), names.end());
    }
    size_t catalogueSize = 0;

    static std::vector<std::string> registeredNames() {
        std::vector<std::string> names;
        blockRegistry.forEachBlock([&](Block& block) { names.push_back(block.getName()); });
        return names;
    }
};

TEST_F(BlockRegistryTest, AirFirstAndForEveryUnknownName) {
    // front() on an empty vector would be undefined, so the test stops here if nothing is
    // registered.
    ASSERT_FALSE(registeredNames().empty());
    EXPECT_EQ(registeredNames().front(), "main:air");
    Block& air = blockRegistry.getAirBlock();
    EXPECT_EQ(air.getName(), "main:air");
    EXPECT_TRUE(blockRegistry.isValidBlock("main:air"));

    Block& marble = blockRegistry.registerBlock<MarbleBlock>("main:marble", "Marble", 2.5f);
    EXPECT_EQ(&blockRegistry.getBlockByName("main:marble"), &marble);
    // The variations miss the prefix, change the case or add a space or line break: a lookup
    // matches the exact name or falls back to air, which isValidBlock() tells apart from a real
    // hit.
    for (const char* unknown : {"main:nothing", "", "marble", "MAIN:MARBLE", "main:marble ", "main:air\n"}) {
        EXPECT_EQ(&blockRegistry.getBlockByName(unknown), &air) << unknown;
        EXPECT_FALSE(blockRegistry.isValidBlock(unknown)) << unknown;
    }
}

TEST_F(BlockRegistryTest, VariantsFollowTheirBaseInRegistrationOrder) {
    const struct {
        int flags;
        std::vector<std::string> names;
    } cases[] = {
        {0, {"main:marble"}},
        {1, {"main:marble", "main:marbleSlab"}},
        {2, {"main:marble", "main:marbleStairs"}},
        {3, {"main:marble", "main:marbleSlab", "main:marbleStairs"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // The previous case's marble and basalt would still be registered, so every case starts
        // from the bare catalogue. The count is then checked, because addedNames() cuts the list
        // at that size.
        blockRegistry.shutdown();
        blockRegistry.registerAllBlocks();
        ASSERT_EQ(blockRegistry.getTotalBlocks(), catalogueSize);
        MarbleBlock& marble = blockRegistry.registerBlock<MarbleBlock>(c.flags, "main:marble", "Marble", 2.5f);
        // The second base proves that variants directly follow their own base and aren't collected
        // at the end. For flags 3 the order is marble, its slab, its stairs, basalt, basalt's
        // slab.
        blockRegistry.registerBlock<MarbleBlock>(BlockRegistry::slabVariant, "main:basalt", "Basalt", 4.0f);
        std::vector<std::string> expected = c.names;
        expected.insert(expected.end(), {"main:basalt", "main:basaltSlab"});
        EXPECT_EQ(addedNames(), expected);
        for (const std::string& name : c.names) EXPECT_TRUE(blockRegistry.isValidBlock(name)) << name;
        // The flags are bits, so 3 passes this test and the one for stairs.
        if (c.flags & BlockRegistry::slabVariant) {
            auto* slab = dynamic_cast<Slab*>(&blockRegistry.getBlockByName("main:marbleSlab"));
            ASSERT_NE(slab, nullptr);
            // Compares addresses: the slab must refer to the registered marble itself, not to a
            // copy.
            EXPECT_EQ(&slab->getBase(), &marble);
        }
        if (c.flags & BlockRegistry::stairsVariant) {
            auto* stairs = dynamic_cast<Stairs*>(&blockRegistry.getBlockByName("main:marbleStairs"));
            ASSERT_NE(stairs, nullptr);
            EXPECT_EQ(&stairs->getBase(), &marble);
        }
    }
}

TEST_F(BlockRegistryTest, SlabAndStairsTakeTheirLooksFromTheBase) {
    blockRegistry.registerBlock<MarbleBlock>(3, "main:marble", "Marble", 2.5f);
    // A cast to a reference throws if the block is of another class, so the lines below can rely
    // on having a slab.
    auto& slab = dynamic_cast<Slab&>(blockRegistry.getBlockByName("main:marbleSlab"));
    EXPECT_EQ(slab.getDisplayName(), "Marble Slab");
    EXPECT_EQ(slab.getHardness(), 2.5f);
    EXPECT_EQ(slab.getIconTexture(), "marbleTexture");
    // The position in this list is the block's meta. States 0 to 5 take the axes x, y and z in
    // pairs, lower half first: 3 is 3 / 2 = axis y and 3 % 2 = upper half, so y runs from 4 to 8.
    const std::vector<std::pair<std::string, BoundingBox<int>>> states = {
        {"filled0", {0, 0, 0, 4, 8, 8}}, {"filled1", {4, 0, 0, 8, 8, 8}}, {"filled2", {0, 0, 0, 8, 4, 8}},
        {"filled3", {0, 4, 0, 8, 8, 8}}, {"filled4", {0, 0, 0, 8, 8, 4}}, {"filled5", {0, 0, 4, 8, 8, 8}},
        {"full", {0, 0, 0, 8, 8, 8}},
    };
    // The loop indexes the slab's states by this table, so the sizes have to agree before it
    // starts.
    ASSERT_EQ(slab.getStateSprites().size(), states.size());
    for (size_t meta = 0; meta < states.size(); ++meta) {
        const SpriteBlock::Sprite& state = slab.getStateSprites()[meta];
        EXPECT_EQ(state.name, states[meta].first);
        EXPECT_EQ(slab.getStateNames()[meta], states[meta].first);
        ASSERT_EQ(state.boxes.size(), 2u);
        EXPECT_EQ(state.boxes[0], states[meta].second) << state.name;
        EXPECT_EQ(state.boxes[1], BoundingBox<int>(1, 1, 1, 2, 2, 2)) << "only the first box is cut";
        EXPECT_EQ(state.faceTextures[Side::Top.asNumber()], "marbleTexture");
    }

    auto& stairs = dynamic_cast<Stairs&>(blockRegistry.getBlockByName("main:marbleStairs"));
    EXPECT_EQ(stairs.getDisplayName(), "Marble Stairs");
    EXPECT_EQ(stairs.getHardness(), 2.5f);
    EXPECT_EQ(stairs.getIconTexture(), "<invalid>");
    EXPECT_EQ(stairs.getStateNames(), (std::vector<std::string>{"entryWest", "entryEast", "entrySouth", "entryNorth"}));
    // The stairs' states carry no boxes of their own, unlike the slab's, which are cut from the
    // base.
    for (const auto& state : stairs.getStateSprites()) EXPECT_TRUE(state.boxes.empty());
}

TEST_F(BlockRegistryTest, VariantsOfAnythingButASpriteBlockAreRefused) {
    // The call is expected to crash, so it runs through a helper that hands back the log. Flag 1
    // asks for a slab, and an air block has no sprite boxes to cut one from.
    std::string log = testutil::crashLogOf([] { blockRegistry.registerBlock<AirBlock>(1, "main:void"); });
    EXPECT_NE(log.find("[CRASH] Slab or stairs variants asked for 'main:void', which is not a sprite block."),
              std::string::npos)
        << log;
}

TEST_F(BlockRegistryTest, AssignBlockIdsKeepsEveryStoredIdAndOnlyAppends) {
    for (const char* name : {"test:stone", "test:dirt", "test:grass"})
        blockRegistry.registerBlock<MarbleBlock>(name, "", 1.0f);
    // Names that must be in the table afterwards, whatever it held before. The last one comes from
    // the catalogue, the test names from the lines above.
    const std::vector<std::string> all = {"main:air", "test:dirt", "test:grass", "test:stone", "main:stone"};
    // The position of a name in a table is its stored ID. In the fourth case "old:gone" must keep
    // 1 and "mod:unknown" 3 although neither is registered, and the first new name gets 4.
    const struct {
        const char* what;
        std::vector<std::string> table;
    } cases[] = {
        {"new world", {"main:air"}},
        {"every name stored", registeredNames()},
        {"some stored", {"main:air", "test:grass"}},
        {"names no longer registered", {"main:air", "old:gone", "test:dirt", "mod:unknown"}},
        {"air not first", {"test:dirt", "main:air"}},
        {"a name twice", {"main:air", "test:dirt", "test:dirt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The assignment changes the table in place, so it works on a copy and the stored form
        // remains for comparison.
        std::vector<std::string> table = c.table;
        blockRegistry.assignBlockIds(table);
        // std::equal() below reads as many entries from the new table as the old one had, so a
        // shorter table must stop the test first.
        ASSERT_GE(table.size(), c.table.size());
        EXPECT_TRUE(std::equal(c.table.begin(), c.table.end(), table.begin())) << "stored positions keep";
        for (const std::string& name : all) EXPECT_NE(std::find(table.begin(), table.end(), name), table.end());
        // Just the appended part is checked for repeats, since a stored table may hold a name
        // twice and has to keep both. The count covers the whole table, so an appended name can't
        // repeat a stored one either.
        for (size_t i = c.table.size(); i < table.size(); ++i) {
            EXPECT_EQ(std::count(table.begin(), table.end(), table[i]), 1) << table[i] << " appended once";
            EXPECT_TRUE(blockRegistry.isValidBlock(table[i]));
        }
        // A world's table passes through this again when it is reopened, so a table that is
        // complete must come back unaltered.
        std::vector<std::string> again = table;
        blockRegistry.assignBlockIds(again);
        EXPECT_EQ(again, table) << "a second pass changes nothing";
    }
}

TEST_F(BlockRegistryTest, StacksOfEveryBlockAndShutdownDeletesEachOnce) {
    itemRegistry.registerItem<BlockItem>("main:block");
    blockRegistry.registerBlock<CountedBlock>(3, "main:counted", "Counted", 1.0f);
    blockRegistry.registerBlock<CountedBlock>("main:other", "Other", 1.0f);
    std::vector<ItemStack> stacks;
    blockRegistry.getAllStacks(stacks);
    std::vector<std::string> names;
    for (const ItemStack& stack : stacks) {
        EXPECT_EQ(stack.getStackSize(), 1);
        names.push_back(stack.getBlock()->getName());
    }
    std::vector<std::string> expected = registeredNames();
    // Both lists are sorted because the order of the stacks isn't checked. Repeats survive the
    // sorting, so equal lists mean exactly one stack for each registered block, slab and stairs
    // included.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // The stacks lead to the blocks, so they are dropped before the shutdown deletes those.
    stacks.clear();

    CountedBlock::destroyed.clear();
    blockRegistry.shutdown();
    // A block that was left alive would be missing here, and one deleted twice would not have the
    // count 1. The slab and stairs of "main:counted" don't appear, being of other classes.
    EXPECT_EQ(CountedBlock::destroyed, (std::map<std::string, int>{{"main:counted", 1}, {"main:other", 1}}));
    EXPECT_TRUE(registeredNames().empty());
    EXPECT_FALSE(blockRegistry.isValidBlock("main:counted"));
}

// A block of one state read from its sprite directory, deriving its
// collision boxes while it loads, the way sprite blocks do on a server.
class DirectoryBlock : public Block {
public:
    using Block::Block;

    // Notes what the loader was given, then reads the sprite and turns its collision mask into
    // boxes. Voxel coordinates from 0 to 8 are divided by 8, so an edge at 4 becomes 0.5. Boxes
    // are appended, so a block should be loaded once.
    void loadBlockSprites(BlockAtlas& atlas, Bitmap& icon, VoxelSprite& iconSprite) override {
        atlasGiven = &atlas;
        iconSize = icon.getSize();
        iconSpriteSize = iconSprite.getSize();
        BlockSprite sprite;
        sprite.readFromDir("blocksprites/" + getPureName() + "/default");
        std::vector<BoundingBox<double>> voxelBoxes;
        sprite.collisionMask.computeBoundingBoxes(voxelBoxes);
        for (const auto& b : voxelBoxes)
            boxes.emplace_back(b.minX / 8, b.minY / 8, b.minZ / 8, b.maxX / 8, b.maxY / 8, b.maxZ / 8);
    }
    // The top bit marks a voxel and the remaining bits are palette index 0, the entry an atlas
    // holds for air from the start.
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0x80000000; }
    bool isFullyOpaque() override { return false; }
    // The stored boxes are relative to the block, so its position is added here. Before loading
    // there are none and nothing is added to out.
    void getCollisionBoxes(World&, Position position, std::vector<BoundingBox<fixed>>& out) override {
        for (const auto& b : boxes)
            out.emplace_back(fixed(position.x) + fixed(b.minX), fixed(position.y) + fixed(b.minY),
                             fixed(position.z) + fixed(b.minZ), fixed(position.x) + fixed(b.maxX),
                             fixed(position.y) + fixed(b.maxY), fixed(position.z) + fixed(b.maxZ));
    }

    std::vector<BoundingBox<double>> boxes;
    // The null pointer and the zero sizes last until the loader runs, so the test can see that it
    // was called and with what.
    BlockAtlas* atlasGiven = nullptr;
    glm::uvec2 iconSize{0, 0};
    glm::ivec3 iconSpriteSize{0, 0, 0};
};

TEST_F(BlockRegistryTest, TheServerSessionLoadsCollisionBoxesWithoutWindowOrGPU) {
    testutil::TempDir dir;
    // Declared after the directory, so the old working directory is restored before the temporary
    // one is given up.
    testutil::ScopedCwd cwd(dir.path());
    // No display to open, no GPU asked for.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // A relative path, which leads into the temporary directory because the working directory has
    // already changed. It must be set before the assets are initialised.
    setenv("KELMORVANE_ASSETS_DIR", "assets", 1);
    assets.init();

    // A half block: the lower four layers solid.
    VoxelSprite mask(glm::ivec3(8));
    // The upper bounds are exclusive: z runs from 0 to 3, which fills 8 × 8 × 4 = 256 of the 512
    // voxels.
    mask.fillBox(BoundingBox<int>(0, 0, 0, 8, 8, 4), RGBABytes{255, 255, 255, 255});
    // The directory carries the block's name without its "main:" prefix, as DirectoryBlock builds
    // its path from getPureName().
    std::filesystem::create_directories("assets/blocksprites/halfStone/default/frame0");
    ASSERT_TRUE(mask.writeToVSP("assets/blocksprites/halfStone/default/frame0/0-colormap.vsp"));
    ASSERT_TRUE(mask.writeToVSP("assets/blocksprites/halfStone/default/collisionMask.vsp"));
    auto& half = blockRegistry.registerBlock<DirectoryBlock>("main:halfStone", "Half Stone", 1.0f);

    // What the server session runs before it serves.
    blockRegistry.loadBoxesOnServer();

    EXPECT_NE(half.atlasGiven, nullptr);
    EXPECT_EQ(half.iconSize, glm::uvec2(8, 8));
    EXPECT_EQ(half.iconSpriteSize, glm::ivec3(8, 8, 8));
    testutil::EmptyWorld world;
    std::vector<BoundingBox<fixed>> boxes;
    half.getCollisionBoxes(world, Block::Position(10, -2, 3), boxes);
    ASSERT_EQ(boxes.size(), 1u);
    // The block at (10, -2, 3) reaches one unit up in x and y but half a unit in z, from 3 to 3.5.
    EXPECT_EQ(boxes[0], BoundingBox<fixed>(10, -2, 3, 11, -1, fixed(3.5)));
    EXPECT_TRUE(half.isIntersectedBy(world, Block::Position(0, 0, 0),
                                     BoundingBox<fixed>(0, 0, fixed(0.25), 1, 1, fixed(0.75))));
    // This box begins at z = 0.5, exactly where the block ends. Touching faces don't count as an
    // intersection.
    EXPECT_FALSE(half.isIntersectedBy(world, Block::Position(0, 0, 0),
                                      BoundingBox<fixed>(0, 0, fixed(0.5), 1, 1, 1)));
    // The sprites leave the atlas with their blocks: air alone is left.
    ASSERT_GT(blockRegistry.getAtlasNodes().size(), 1u);
    // The check above made sure that the atlas had grown, so a size of 1 afterwards shows that the
    // shutdown emptied it.
    blockRegistry.shutdown();
    EXPECT_EQ(blockRegistry.getAtlasNodes().size(), 1u);
    EXPECT_EQ(blockRegistry.getAtlas().getPalette().size(), 1u);

    unsetenv("KELMORVANE_ASSETS_DIR");
    // The asset manager is global; a fresh one keeps later tests from using this test's directory.
    assets = AssetManager();
}

TEST_F(BlockRegistryTest, BlocksLoadedWithSharedTexturesLookAsWhenEachLoadsItsOwn) {
    setenv("KELMORVANE_ASSETS_DIR", KELMORVANE_GENERATED_ASSETS, 1);
    assets.init();
    // Blocks that share face textures: the stones, clay and their slabs and stairs.
    std::vector<SpriteBlock*> blocks;
    blockRegistry.forEachBlock([&](Block& block) {
        if (block.getName().starts_with("main:stone") || block.getName().starts_with("main:clay"))
            if (auto* sprite = dynamic_cast<SpriteBlock*>(&block)) blocks.push_back(sprite);
    });
    ASSERT_GE(blocks.size(), 6u);

    // Either run gets its own empty atlas. References are positions within an atlas, so they can
    // be compared only because both runs load the same blocks in the same order.
    struct Looks {
        BlockAtlas atlas;
        std::vector<std::vector<uint8_t>> icons;
        std::vector<VoxelSprite> iconSprites;
        std::vector<std::vector<uint32_t>> spriteIds;
        std::vector<std::vector<BoundingBox<double>>> boxes;
    };
    auto load = [&](Looks& looks) {
        for (SpriteBlock* block : blocks) {
            Bitmap icon(glm::uvec2(8, 8));
            VoxelSprite iconSprite(glm::ivec3(8));
            block->loadBlockSprites(looks.atlas, icon, iconSprite);
            // Copies the icon's 8 × 8 pixels of four bytes, 256 in all, since the bitmap ends with
            // this turn of the loop. The IDs and boxes are copied too, because the second run
            // loads the same block objects again.
            looks.icons.emplace_back(icon.data(), icon.data() + 8 * 8 * 4);
            looks.iconSprites.push_back(iconSprite);
            looks.spriteIds.push_back(block->getSpriteIds());
            for (size_t state = 0; state < block->getSpriteIds().size(); ++state)
                looks.boxes.push_back(block->getStateBoxes(static_cast<uint8_t>(state)));
        }
    };
    Looks own, shared;
    load(own);
    // Lives outside the inner block, so its size can still be read when the sharing has ended with
    // the scope object.
    TextureVoxelizer::Cache textures;
    {
        TextureVoxelizer::Scope sharing(textures);
        load(shared);
    }
    // A block has six faces, so without sharing there could be six entries per block. Six blocks,
    // for instance, must need fewer than 36.
    EXPECT_LT(textures.size(), blocks.size() * 6) << "the blocks share textures";
    EXPECT_EQ(shared.icons, own.icons);
    EXPECT_TRUE(shared.iconSprites == own.iconSprites);
    EXPECT_EQ(shared.spriteIds, own.spriteIds);
    EXPECT_EQ(shared.boxes, own.boxes);
    EXPECT_TRUE(shared.atlas.getNodes() == own.atlas.getNodes());
    EXPECT_TRUE(shared.atlas.getPalette() == own.atlas.getPalette());
    EXPECT_EQ(shared.atlas.getNodeSamples().size(), own.atlas.getNodeSamples().size());
    // Compares the samples byte by byte over the length of the separate run, which is why the
    // sizes are compared just before.
    EXPECT_EQ(std::memcmp(shared.atlas.getNodeSamples().data(), own.atlas.getNodeSamples().data(),
                          own.atlas.getNodeSamples().size() * sizeof(BlockAtlas::NodeSample)),
              0);

    unsetenv("KELMORVANE_ASSETS_DIR");
    assets = AssetManager();
}

TEST_F(BlockRegistryTest, SpriteBlocksPackTheirLooksIntoTheRegistrysAtlasOnAServer) {
    testutil::TempDir dir;
    testutil::ScopedCwd cwd(dir.path());
    setenv("KELMORVANE_ASSETS_DIR", "assets", 1);
    assets.init();
    std::filesystem::create_directories("assets/blocktex");
    Bitmap texture(glm::uvec2(8, 8));
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) texture.setColor({x, y}, RGBABytes{uint8_t(x * 30), uint8_t(y * 30), 90, 255});
    ASSERT_TRUE(texture.writeToPNG("assets/blocktex/slabby.png"));

    size_t nodesBefore = blockRegistry.getAtlasNodes().size();
    auto& slab = blockRegistry.registerBlock<BasicBlock>("main:slabby", "Slabby", 1.0f, std::string("slabby"),
                                                         BoundingBox<int>(0, 0, 0, 8, 8, 4));
    blockRegistry.loadBoxesOnServer();

    EXPECT_EQ(slab.getStateBoxes(0), (std::vector<BoundingBox<double>>{{0, 0, 0, 1, 1, 0.5}}));
    ASSERT_EQ(slab.getSpriteIds().size(), 1u);
    uint32_t root = slab.getSpriteIds()[0];
    // References below this value have the top bit clear and are node indices. The test stops
    // otherwise, because root is used as an index below.
    ASSERT_LT(root, 0x80000000u) << "a textured half block is a tree of nodes";
    EXPECT_LT(root, blockRegistry.getAtlasNodes().size());
    EXPECT_GT(blockRegistry.getAtlasNodes().size(), nodesBefore);
    // The upper half of the block is air: children 4 to 7 of the root.
    for (int i = 4; i < 8; ++i) EXPECT_EQ(blockRegistry.getAtlasNodes()[root].children[i], BlockAtlas::airVoxel) << i;

    unsetenv("KELMORVANE_ASSETS_DIR");
    assets = AssetManager();
}

} // namespace
