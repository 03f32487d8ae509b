// The game's loading tasks over the generated asset tree: no task may miss an
// asset (no warning or error in the log while it runs), and no block state
// may be left with the placeholder; every failure is named. The slab and
// stair scripts cut their base block as their states say. Clear blocks and
// fluids bend light by the refractive index of their material.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "blocks/BlockAtlas.h"
#include "blocks/BlockRegistry.h"
#include "blocks/BlockSprite.h"
#include "blocks/SpriteBlock.h"
#include "blocks/TextureVoxelizer.h"
#include "content/Fluid.h"
#include "content/FluidRegistry.h"
#include "core/AssetManager.h"
#include "core/Log.h"
#include "core/Sound.h"
#include "core/VoxelSprite.h"
#include "render/BlockLoadingTasks.h"
#include "render/Material.h"
#include "render/world/Model.h"
#include "screens/PreloaderDisplay.h"
#include "support/TestUtil.h"

namespace generatedtreeloading {

// The generated tree as the asset tree, a log of its own, and the fluid and
// block catalogues, for one test.
class LoadingOverTheTree {
public:
    LoadingOverTheTree() {
        setenv("KELMORVANE_ASSETS_DIR", KELMORVANE_GENERATED_ASSETS, 1);
        assets.init();
        Log::init(logPath());
        // A fresh atlas: the palette task of an earlier load hands its palette over.
        blockRegistry.getAtlas() = BlockAtlas();
        fluidRegistry.registerAllFluids();
        blockRegistry.registerAllBlocks();
    }
    ~LoadingOverTheTree() {
        blockRegistry.shutdown();
        fluidRegistry.shutdown();
        unsetenv("KELMORVANE_ASSETS_DIR");
    }

    // The warnings and errors logged since the last call.
    std::vector<std::string> newProblems() {
        Log::flush();
        std::ifstream in(logPath());
        in.seekg(static_cast<std::streamoff>(readUpTo));
        std::vector<std::string> found;
        for (std::string line; std::getline(in, line);) {
            readUpTo += line.size() + 1;
            if (line.find("[WARN]") != std::string::npos || line.find("[ERROR]") != std::string::npos) found.push_back(line);
        }
        return found;
    }

private:
    std::string logPath() const { return dir.file("client.log"); }
    testutil::TempDir dir;
    size_t readUpTo = 0;
};

// What each of the game's loading tasks loads, in their order.
std::vector<std::string> taskNames() {
    std::vector<std::string> names;
#define GENERATED_TREE_MATERIAL(n) names.push_back("material '" #n "'");
    KELMORVANE_MATERIALS(GENERATED_TREE_MATERIAL)
#undef GENERATED_TREE_MATERIAL
    names.push_back("animation 'logo'");
    names.push_back("animation 'pinging'");
#define GENERATED_TREE_SOUND(n) names.push_back("sound '" #n "'");
    KELMORVANE_SOUNDS(GENERATED_TREE_SOUND)
#undef GENERATED_TREE_SOUND
    names.push_back("cube map 'sunmap'");
    names.push_back("cube map 'starNoise'");
#define GENERATED_TREE_MODEL(n) names.push_back("voxel model '" #n "'");
    KELMORVANE_VOXEL_MODELS(GENERATED_TREE_MODEL)
#undef GENERATED_TREE_MODEL
    names.push_back("font 'generic'");
    names.push_back("font 'counter'");
    blockRegistry.forEachBlock([&](Block& block) { names.push_back("block '" + block.getName() + "'"); });
    fluidRegistry.forEachFluid([&](Fluid* fluid) { names.push_back("fluid '" + fluid->getName() + "'"); });
    names.push_back("the voxel palette");
    return names;
}

// The checkerboard that stands in for a state without a look.
bool isPlaceholder(const VoxelSprite& colours) {
    const RGBABytes white{255, 255, 255, 255}, magenta{255, 0, 255, 255};
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (!(colours.at(x, y, z) == ((x ^ y ^ z) >= 4 ? white : magenta))) return false;
    return true;
}

bool anySolid(const VoxelSprite& colours) {
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (colours.at(x, y, z).a != 0) return true;
    return false;
}

// The refraction index a voxel's refraction data gives the renderer: green × 10 / 255.
double refractionIndex(RGBABytes refraction) {
    return refraction.g * 10.0 / 255.0;
}

// The voxels a ray passes through (colour alpha neither 0 nor 255), in every frame of a sprite,
// with the refraction data of each.
std::vector<RGBABytes> clearVoxels(const BlockSprite& sprite) {
    std::vector<RGBABytes> found;
    for (const BlockSprite::Frame& frame : sprite.frames)
        for (int z = 0; z < 8; ++z)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const uint8_t alpha = frame.colorMap.at(x, y, z).a;
                    if (alpha != 0 && alpha != 255) found.push_back(frame.refractMap.at(x, y, z));
                }
    return found;
}

TEST(GeneratedTreeLoadingTest, EveryLoadingTaskFindsItsAssetsAndEveryBlockStateItsLook) {
    LoadingOverTheTree tree;
    std::vector<PreloaderDisplay::Task> tasks = PreloaderDisplay::makeLoadingTasks();
    std::vector<std::string> names = taskNames();
    ASSERT_EQ(tasks.size(), names.size()) << "the loading tasks are not the ones named here";

    std::atomic<uint32_t> progress{0};
    size_t problems = 0;
    for (size_t i = 0; i < tasks.size(); ++i) {
        tasks[i](progress);
        for (const std::string& line : tree.newProblems()) {
            ADD_FAILURE() << names[i] << ": " << line;
            ++problems;
        }
    }
    EXPECT_EQ(progress.load(), tasks.size());

    // Every state of every sprite block: a look of its own (not the
    // placeholder, not empty), and an icon texture that exists where one is named.
    size_t states = 0;
    blockRegistry.forEachBlock([&](Block& block) {
        auto* sprites = dynamic_cast<SpriteBlock*>(&block);
        if (!sprites) return;
        const std::string& icon = sprites->getIconTexture();
        if (icon != SpriteBlock::noTexture) {
            EXPECT_TRUE(assets.exists("blocktex/" + icon + ".png")) << block.getName() << ": icon texture '" << icon << "'";
        }
        const auto& loaded = sprites->getCollisionSprites();
        ASSERT_EQ(loaded.size(), sprites->getStateNames().size()) << block.getName();
        for (size_t s = 0; s < loaded.size(); ++s) {
            const std::string& state = sprites->getStateNames()[s];
            if (state.empty()) continue; // a deliberate gap in the states
            ++states;
            ASSERT_FALSE(loaded[s]->frames.empty()) << block.getName() << " '" << state << "'";
            const VoxelSprite& colours = loaded[s]->frames[0].colorMap;
            EXPECT_FALSE(isPlaceholder(colours)) << block.getName() << " '" << state << "' is the placeholder";
            EXPECT_TRUE(anySolid(colours)) << block.getName() << " '" << state << "' is empty";
            // Empty space has the index of new frames' refraction maps: a clear voxel left at it
            // would not bend the rays that pass through it.
            const RGBABytes unbent = BlockSprite::Frame().refractMap.at(0, 0, 0);
            int straight = 0;
            for (const RGBABytes& refraction : clearVoxels(*loaded[s])) straight += refraction.g == unbent.g ? 1 : 0;
            EXPECT_EQ(straight, 0) << block.getName() << " '" << state << "': clear voxels at the index of empty space";
        }
    });
    EXPECT_GT(states, 2000u);
    EXPECT_EQ(problems, 0u);
}

// One block loaded on its own, as its loading task does.
void loadOne(const std::string& name) {
    std::atomic<uint32_t> progress{0};
    BlockLoadingTasks::loadBlock(blockRegistry, blockRegistry.getBlockByName(name), progress);
}

bool solidAt(const SpriteBlock& block, size_t state, int x, int y, int z) {
    return block.getCollisionSprites().at(state)->collisionMask.at(x, y, z).a != 0;
}

// Which voxels of the cube a shape holds, as 512 characters ('#' solid).
std::string shapeOf(const SpriteBlock& block, size_t state) {
    std::string shape;
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) shape += solidAt(block, state, x, y, z) ? '#' : '.';
    return shape;
}

template <typename Inside>
std::string expectedShape(Inside inside) {
    std::string shape;
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) shape += inside(x, y, z) ? '#' : '.';
    return shape;
}

TEST(GeneratedTreeLoadingTest, SlabsAndStairsCutTheirBaseAsTheirStatesSay) {
    LoadingOverTheTree tree;
    // Bases load before their variants; the dyed planks are designed by a script themselves.
    for (const char* name : {"main:stone", "main:stoneSlab", "main:stoneStairs", "main:bluePlanks", "main:bluePlanksSlab",
                             "main:bluePlanksStairs"})
        loadOne(name);
    EXPECT_TRUE(tree.newProblems().empty());

    for (const char* slabName : {"main:stoneSlab", "main:bluePlanksSlab"}) {
        auto& slab = static_cast<SpriteBlock&>(blockRegistry.getBlockByName(slabName));
        ASSERT_EQ(slab.getStateNames().size(), 7u);
        // filled<i> keeps the half against face i; full keeps everything.
        auto half = [](int face) {
            return [face](int x, int y, int z) {
                int c = face < 2 ? x : face < 4 ? y : z;
                return face % 2 == 0 ? c < 4 : c >= 4;
            };
        };
        for (int face = 0; face < 6; ++face)
            EXPECT_EQ(shapeOf(slab, face), expectedShape(half(face))) << slabName << " filled" << face;
        EXPECT_EQ(shapeOf(slab, 6), expectedShape([](int, int, int) { return true; })) << slabName << " full";
        using Boxes = std::vector<BoundingBox<double>>;
        EXPECT_EQ(slab.getStateBoxes(4), (Boxes{{0, 0, 0, 1, 1, 0.5}})) << slabName;
    }

    for (const char* stairsName : {"main:stoneStairs", "main:bluePlanksStairs"}) {
        auto& stairs = static_cast<SpriteBlock&>(blockRegistry.getBlockByName(stairsName));
        ASSERT_EQ(stairs.getStateNames().size(), 4u);
        // The lower half whole; above it the half on the side the stairs climb towards.
        for (int side = 0; side < 4; ++side) {
            auto shape = [side](int x, int y, int z) {
                if (z < 4) return true;
                int c = side < 2 ? x : y;
                return side % 2 == 0 ? c < 4 : c >= 4;
            };
            EXPECT_EQ(shapeOf(stairs, side), expectedShape(shape)) << stairsName << " " << stairs.getStateNames()[side];
        }
    }

    // The variants show their base's colours, not textures of their own.
    auto& planks = static_cast<SpriteBlock&>(blockRegistry.getBlockByName("main:bluePlanks"));
    auto& planksSlab = static_cast<SpriteBlock&>(blockRegistry.getBlockByName("main:bluePlanksSlab"));
    const VoxelSprite& base = planks.getCollisionSprites()[0]->frames[0].colorMap;
    const VoxelSprite& lower = planksSlab.getCollisionSprites()[4]->frames[0].colorMap;
    for (int x = 0; x < 8; ++x) EXPECT_EQ(lower.at(x, 0, 1), base.at(x, 0, 1)) << x;
    EXPECT_EQ(lower.at(3, 3, 5).a, 0);
}

// Glass (its dyed kinds, the mirror, tempered glass and the cut shapes too) at the index of glass,
// and each fluid at its own: the index the voxels of its block sprite carry.
TEST(GeneratedTreeLoadingTest, ClearBlocksAndFluidsBendLightByTheirMaterialsIndex) {
    LoadingOverTheTree tree;
    const struct {
        const char* block;
        double index;
    } blocks[] = {{"main:glass", 1.5},         {"main:redGlass", 1.5},  {"main:mirror", 1.5},
                  {"main:temperedGlass", 1.5}, {"main:glassSlab", 1.5}, {"main:glassStairs", 1.5}};
    const struct {
        const char* fluid;
        double index;
    } fluids[] = {{"main:water", 1.33}, {"main:oil", 1.47}, {"main:petrol", 1.44}, {"main:refu", 1.33},
                  {"main:plutonium", 1.33}};
    // One step of the green byte is 10 / 255 of the index.
    constexpr double step = 10.0 / 255.0;
    auto expectIndex = [&](const std::vector<RGBABytes>& voxels, double index, const std::string& what) {
        EXPECT_FALSE(voxels.empty()) << what << " has no clear voxels";
        int wrong = 0;
        for (const RGBABytes& refraction : voxels) wrong += std::abs(refractionIndex(refraction) - index) > step / 2 ? 1 : 0;
        EXPECT_EQ(wrong, 0) << what << ": " << wrong << " of " << voxels.size() << " clear voxels not at index " << index
                            << " (the first at " << (voxels.empty() ? 0.0 : refractionIndex(voxels[0])) << ")";
    };
    for (const auto& c : blocks) {
        loadOne(c.block); // glass itself comes first: its slab and stairs cut its maps
        const auto& block = static_cast<SpriteBlock&>(blockRegistry.getBlockByName(c.block));
        for (size_t s = 0; s < block.getCollisionSprites().size(); ++s)
            expectIndex(clearVoxels(*block.getCollisionSprites()[s]), c.index,
                        std::string(c.block) + " '" + block.getStateNames()[s] + "'");
    }
    for (const auto& c : fluids) {
        // The fluid block's sprite: a full block of its texture on every side.
        const std::string& texture = fluidRegistry.getFluidByName(c.fluid)->getTexture();
        BlockSprite sprite;
        TextureVoxelizer({texture, texture, texture, texture, texture, texture}).makeBox(sprite, BoundingBox<int>(0, 0, 0, 8, 8, 8));
        expectIndex(clearVoxels(sprite), c.index, c.fluid);
    }
    EXPECT_TRUE(tree.newProblems().empty());
}

} // namespace generatedtreeloading
