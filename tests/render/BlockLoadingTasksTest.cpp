// The blocks' loading tasks: sprites into the atlas, icons as materials, map
// colours, fluid textures and the atlas palette; without a graphics context
// and in real frames (Xvfb, lavapipe, the validation layer on).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <glm/glm.hpp>
#include <thread>

#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "blocks/BlockSprite.h"
#include "core/Bitmap.h"
#include "core/VoxelSprite.h"
#include "render/BlockLoadingTasks.h"
#include "content/Fluid.h"
#include "content/FluidRegistry.h"
#include "render/GraphicsContext.h"
#include "render/vk/Buffer.h"
#include "render/world/Model.h"
#include "screens/WorldDisplay.h"
#include "render/GuiPainter.h"
#include "render/Material.h"
#include "render/vk/Device.h"
#include "support/AssetFixture.h"
#include "support/LogCapture.h"
#include "support/client/FrameFixture.h"
#include "support/client/WindowSystem.h"

namespace {

using Rgba = std::array<uint8_t, 4>;

// A cube of one colour; its icon is that colour in the top half and clear below.
class ColourBlock : public Block {
public:
    ColourBlock(std::string name, RGBABytes colour) : Block(std::move(name), "Colour", 1.0f), colour(colour) {}
    // The icon is drawn and the sprite stored in one call, while the voxel sprite passed along
    // stays untouched. The one frame is a single colour throughout, so each block adds only one
    // entry to the atlas palette, which the palette checks below count on.
    void loadBlockSprites(BlockAtlas& atlas, Bitmap& icon, VoxelSprite&) override {
        BlockSprite sprite;
        sprite.addFrame().colorMap.fill(colour);
        // The value stays 0 until a loading task has called this method, so the tests take a
        // reference other than 0 as proof that the sprite was stored.
        reference = atlas.addSprite(sprite);
        // Rows 0 to 3 are coloured, 32 of the icon's 64 pixels. The clear rows 4 to 7 matter to
        // the tests: they must not darken the map colour, and the background must show through
        // them when the icon is drawn.
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 8; ++x) icon.setColor({x, y}, colour);
    }
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return reference; }
    bool isFullyOpaque() override { return true; }

    RGBABytes colour;
    uint32_t reference = 0;
};

// Icon pixels, one character each, rows from the top: 'r' opaque red, 'w'
// opaque white, 'k' opaque black, 'b' opaque blue, 'h' red of alpha 128,
// '2' and '3' white of alpha 2 and 3; anything else clear.
Bitmap icon(const std::vector<std::string>& rows) {
    // The image is fixed at 8 x 8, so short or absent rows leave the remaining pixels clear. More
    // than 8 rows, or a row of more than 8 characters, would address pixels outside it.
    Bitmap image(glm::uvec2(8, 8));
    for (uint32_t y = 0; y < rows.size(); ++y) {
        for (uint32_t x = 0; x < rows[y].size(); ++x) {
            switch (rows[y][x]) {
            case 'r': image.setColor({x, y}, 255, 0, 0, 255); break;
            case 'w': image.setColor({x, y}, 255, 255, 255, 255); break;
            case 'k': image.setColor({x, y}, 0, 0, 0, 255); break;
            case 'b': image.setColor({x, y}, 0, 0, 255, 255); break;
            case 'h': image.setColor({x, y}, 255, 0, 0, 128); break;
            case '2': image.setColor({x, y}, 255, 255, 255, 2); break;
            case '3': image.setColor({x, y}, 255, 255, 255, 3); break;
            default: break;
            }
        }
    }
    return image;
}

TEST(BlockLoadingTasksTest, MapColourAveragesCountedPixelsInLinearLight) {
    // Every channel, alpha included, differs from what the counted cases give, so a result equal
    // to this one can only mean that the colour was left alone.
    const glm::vec4 previous(0.25f, 0.5f, 0.75f, 0.5f);
    // sRGB of the linear value 0.5.
    const float half = Bitmap::linearToSRGB(glm::vec3(0.5f)).x;
    // Checks the expected value itself before the cases use it. Averaging white and black in sRGB
    // would give 0.5 instead of about 0.735, far outside the tolerance used below.
    ASSERT_NEAR(half, 0.7354f, 0.001f);
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        glm::vec4 expected;
    };
    // The alpha limit lies between 2 / 255 = 0.0078 and 3 / 255 = 0.0118. In "hb" red has alpha
    // 128 and blue 255, yet both count fully: linear red is 0.5, where weighing by alpha would
    // give 128 / 383, about 0.33. Once a pixel counts, the resulting alpha is 1.
    const Case cases[] = {
        {"no pixel counts: the colour stays", {}, previous},
        {"alpha 2 of 255 is below 0.01", {"22222222", "2"}, previous},
        {"alpha 3 of 255 counts", {"3"}, glm::vec4(1, 1, 1, 1)},
        {"one opaque pixel among clear ones", {"....r"}, glm::vec4(1, 0, 0, 1)},
        {"white and black average in linear light, not in sRGB", {"wk"}, glm::vec4(half, half, half, 1)},
        {"alpha does not weigh the average", {"hb"}, glm::vec4(half, 0, half, 1)},
        {"a whole icon", {"rrrrrrrr", "rrrrrrrr", "rrrrrrrr", "rrrrrrrr", "rrrrrrrr", "rrrrrrrr", "rrrrrrrr", "rrrrrrrr"},
         glm::vec4(1, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        glm::vec4 got = BlockLoadingTasks::computeMapColor(icon(c.rows), previous);
        // The tolerance is about half a step of an 8-bit channel (1 / 255 = 0.0039), enough for
        // rounding in the conversions but not for a colour that is one step off.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 0.002f) << c.what << ", channel " << i;
    }
}

// A registry of its own with air and two colour blocks.
struct TestRegistry {
    BlockRegistry registry;
    // Both pointers refer to blocks the registry owns, so they are of no use after its shutdown.
    ColourBlock* red;
    ColourBlock* blue;
    // Red is registered before blue, and the tests index the tasks by that order. The casts are
    // unchecked; they hold because both names were registered as ColourBlock just above.
    TestRegistry() {
        registry.registerBlock<ColourBlock>("test:red", RGBABytes{255, 0, 0, 255});
        registry.registerBlock<ColourBlock>("test:blue", RGBABytes{0, 0, 255, 255});
        red = static_cast<ColourBlock*>(&registry.getBlockByName("test:red"));
        blue = static_cast<ColourBlock*>(&registry.getBlockByName("test:blue"));
    }
    ~TestRegistry() { registry.shutdown(); }
};

// The tasks are run by hand on the test's own thread. With no context to hand work to, each one
// finishes and counts itself before it returns, so the state can be checked between two tasks.
TEST(BlockLoadingTasksTest, WithoutAContextEveryTaskCountsOnceInOrder) {
    TestRegistry blocks;
    std::vector<BlockLoadingTasks::Task> tasks;
    BlockLoadingTasks::addLoadingTasks(blocks.registry, tasks);
    // Air gets no task, and no fluids are registered here. The size has to be right before the
    // tasks are indexed below.
    ASSERT_EQ(tasks.size(), 3u); // two blocks, the palette

    std::atomic<uint32_t> progress{0};
    tasks[0](progress);
    EXPECT_EQ(progress.load(), 1u);
    EXPECT_NE(blocks.red->reference, 0u);
    EXPECT_EQ(blocks.blue->getIcon(), nullptr); // not loaded yet: tasks keep the registry's order
    ASSERT_NE(blocks.red->getIcon(), nullptr);
    EXPECT_EQ(blocks.red->getIcon()->width(), 8);
    const std::vector<uint8_t>& pixels = blocks.red->getIcon()->getPixels();
    // 8 x 8 pixels of 4 bytes each.
    ASSERT_EQ(pixels.size(), 256u);
    EXPECT_EQ((Rgba{pixels[0], pixels[1], pixels[2], pixels[3]}), (Rgba{255, 0, 0, 255}));
    // Row 4 starts at byte 4 * 8 * 4 = 128, and its first alpha is 3 bytes further, at 131.
    EXPECT_EQ(pixels[4 * 8 * 4 + 3], 0); // row 4 clear
    auto near = [](glm::vec4 a, glm::vec4 b) { return glm::all(glm::lessThan(glm::abs(a - b), glm::vec4(0.002f))); };
    // Full red although half the icon is clear: only the coloured pixels enter the average.
    EXPECT_TRUE(near(blocks.red->getMapColor(), glm::vec4(1, 0, 0, 1)));

    tasks[1](progress);
    EXPECT_TRUE(near(blocks.blue->getMapColor(), glm::vec4(0, 0, 1, 1)));
    // The size is taken before the palette task runs, because that task empties the palette and
    // leaves only the voxel count to compare with.
    const size_t palette = blocks.registry.getAtlas().getPalette().size();
    EXPECT_EQ(palette, 3u); // air, red, blue
    EXPECT_EQ(blocks.registry.getAtlas().getNumVoxels(), 0u);
    tasks[2](progress);
    EXPECT_EQ(progress.load(), 3u);
    EXPECT_EQ(blocks.registry.getAtlas().getNumVoxels(), palette);
    EXPECT_TRUE(blocks.registry.getAtlas().getPalette().empty());
}

// Registered fluids get one task each between the blocks and the palette;
// each task gives its fluid an 8 x 8 material of its texture.
TEST(BlockLoadingTasksTest, EveryFluidGetsItsTextureBeforeThePalette) {
    testutil::LogCapture log;
    testutil::AssetFixture files;
    // One row of ink is enough, as only the first pixel of water is compared below. A texture
    // without a file would still give an 8 x 8 material, the loader's default checkerboard.
    files.png("blocktex/fluid/water.png", 8, 8, {"########"});
    TestRegistry blocks;
    fluidRegistry.registerAllFluids();
    // The fluid registry is shared by the whole process. The destructor empties it even when an
    // ASSERT leaves the test early; otherwise a later test would find fluid tasks it does not
    // expect.
    struct Unregister {
        ~Unregister() { fluidRegistry.shutdown(); }
    } unregister;
    const size_t fluids = fluidRegistry.getTotalFluids();
    ASSERT_EQ(fluids, 5u);

    std::vector<BlockLoadingTasks::Task> tasks;
    BlockLoadingTasks::addLoadingTasks(blocks.registry, tasks);
    ASSERT_EQ(tasks.size(), 2 + fluids + 1);
    std::atomic<uint32_t> progress{0};
    // Runs the first 7 of the 8 tasks, two blocks and five fluids, and leaves the palette for
    // last.
    for (size_t i = 0; i < 2 + fluids; ++i) tasks[i](progress);
    EXPECT_EQ(progress.load(), 2 + fluids);
    EXPECT_EQ(blocks.registry.getAtlas().getNumVoxels(), 0u); // the palette task is still to come
    fluidRegistry.forEachFluid([](Fluid* fluid) {
        // A failed ASSERT in the lambda leaves only the lambda, so the remaining fluids are still
        // checked; it also keeps the next lines from using a null material.
        ASSERT_NE(fluid->getMaterial(), nullptr) << fluid->getName();
        EXPECT_EQ(fluid->getMaterial()->width(), 8) << fluid->getName();
        EXPECT_EQ(fluid->getMaterial()->getPixels().size(), 256u) << fluid->getName();
    });
    const std::vector<uint8_t>& water = fluidRegistry.getFluidByName("main:water")->getMaterial()->getPixels();
    EXPECT_EQ((Rgba{water[0], water[1], water[2], water[3]}), (Rgba{255, 255, 255, 255}));
    tasks.back()(progress);
    EXPECT_EQ(progress.load(), 2 + fluids + 1);
    EXPECT_NE(blocks.registry.getAtlas().getNumVoxels(), 0u);
}

TEST(BlockLoadingTasksTest, FluidTextureIsItsTopLeftEightByEight) {
    testutil::LogCapture log;
    testutil::AssetFixture files;
    // A 16 x 16 image whose top-left 8 x 8 is white; a 4 x 4 one wholly white.
    files.png("blocktex/fluid/big.png", 16, 16,
              {"########........", "########........", "########........", "########........", "########........",
               "########........", "########........", "########........"});
    files.png("blocktex/fluid/small.png", 4, 4, {"####", "####", "####", "####"});
    struct Case {
        const char* texture;
        Rgba topLeft, at5x0, at0x5;
    };
    const Rgba white{255, 255, 255, 255}, clear{0, 0, 0, 0}, magenta{255, 0, 255, 255};
    // The two outer probes tell a crop from a resize. Scaling the 16 x 16 image down would make
    // (5, 0) clear, as it would come from column 10. Stretching or repeating the 4 x 4 image would
    // make (5, 0) white, but it stays clear.
    const Case cases[] = {
        {"fluid/big", white, white, white},
        {"fluid/small", white, clear, clear},
        {"fluid/missing", white, magenta, magenta}, // the loader's default checkerboard
    };
    for (const Case& c : cases) {
        Material material(nullptr);
        std::atomic<uint32_t> progress{0};
        BlockLoadingTasks::loadFluidTexture(c.texture, material, progress);
        EXPECT_EQ(progress.load(), 1u) << c.texture;
        ASSERT_EQ(material.width(), 8) << c.texture;
        ASSERT_EQ(material.getPixels().size(), 256u) << c.texture;
        auto at = [&](int x, int y) {
            // Four bytes a pixel in rows of 8: (5, 0) starts at byte 20 and (0, 5) at byte 160.
            const uint8_t* p = &material.getPixels()[(y * 8 + x) * 4];
            return Rgba{p[0], p[1], p[2], p[3]};
        };
        EXPECT_EQ(at(0, 0), c.topLeft) << c.texture;
        EXPECT_EQ(at(5, 0), c.at5x0) << c.texture;
        EXPECT_EQ(at(0, 5), c.at0x5) << c.texture;
    }
    EXPECT_EQ(log.with("fluid/missing.png").size(), 1u);
}

using BlockLoadingTasksFrameTest = testutil::FrameTest;

// With a context the work is split: a worker thread runs the tasks, and the frames drawn on this
// thread complete them. Only then are the icons and the fluid texture drawn and compared in a
// screenshot.
TEST_F(BlockLoadingTasksFrameTest, TasksOnAWorkerCompleteInFramesAndTheIconsDraw) {
    WorldDisplay::initStaticObjects(); // as the loading screen does before its tasks
    TestRegistry blocks;
    // A fluid texture green in its top-left 4 x 4 and blue elsewhere.
    testutil::AssetFixture files;
    // This file only holds the place; writeToPNG replaces it below with the two-coloured picture.
    files.png("blocktex/fluid/teal.png", 1, 1);
    Bitmap teal(glm::uvec2(8, 8));
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) teal.setColor({x, y}, x < 4 && y < 4 ? RGBABytes{0, 255, 0, 255} : RGBABytes{0, 0, 255, 255});
    ASSERT_TRUE(teal.writeToPNG(files.path("blocktex/fluid/teal.png")));
    auto fluid = std::make_shared<Material>(nullptr);
    // The second reference lets the material outlive this function's local variables.
    keep.push_back(fluid);
    std::vector<BlockLoadingTasks::Task> tasks;
    BlockLoadingTasks::addLoadingTasks(blocks.registry, tasks);
    // The fourth task, after two blocks and the palette. It captures locals by reference, which is
    // sound because the worker is joined before they go.
    tasks.push_back([&](std::atomic<uint32_t>& progress) { BlockLoadingTasks::loadFluidTexture("fluid/teal", *fluid, progress); });

    std::atomic<uint32_t> progress{0};
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        for (auto& task : tasks) task(progress);
        workerDone = true;
    });
    // The worker only records; every count comes from a frame.
    while (!workerDone) {
        // No frame may be drawn while waiting here, or the check for a progress of 0 after the
        // join would no longer show that the tasks themselves count nothing.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_EQ(progress.load(), 0u);
    EXPECT_EQ(BlockLoadingTasks::getVoxelPaletteDescSet(), nullptr);
    ASSERT_TRUE(testutil::waitFor([&] {
        // The result is ignored because posted functions run even in a pass that then skips its
        // frame. Several passes are needed, as one pass runs only part of a backlog.
        context->drawFrame();
        return progress.load() == tasks.size();
    }));
    EXPECT_NE(BlockLoadingTasks::getVoxelPaletteDescSet(), nullptr);
    EXPECT_EQ(blocks.registry.getAtlas().getNumVoxels(), 3u);
    ASSERT_NE(blocks.red->getIcon()->descriptorSet(), nullptr);
    ASSERT_NE(blocks.blue->getIcon()->descriptorSet(), nullptr);
    // The icon sprites became models: 8 × 8 × 8 voxels after the header.
    for (Block* block : {static_cast<Block*>(blocks.red), static_cast<Block*>(blocks.blue)}) {
        ASSERT_NE(block->getIconModel(), nullptr) << block->getName();
        // A 16-byte header and 4 bytes for each of the 512 voxels, 2064 bytes in all.
        EXPECT_EQ(block->getIconModel()->getVoxelBuffer()->getSize(), 16u + 4 * 512) << block->getName();
    }
    ASSERT_NE(fluid->descriptorSet(), nullptr);

    drawing = [&](GraphicsContext&, GuiPainter& painter) {
        // The colour is static and may hold what was drawn with last; white leaves the textures'
        // own colours as they are.
        GuiPainter::color = glm::vec4(1, 1, 1, 1);
        painter.drawMaterial(*blocks.red->getIcon(), 0, 0);
        painter.drawMaterial(*blocks.blue->getIcon(), 10, 0);
        painter.drawMaterial(*fluid, 20, 0);
    };
    testutil::Pixels shot = screenshot();
    ASSERT_GT(shot.width, 0u);
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255}, green{0, 255, 0, 255};
    struct Probe {
        const char* what;
        int x, y;
        Rgba expected;
    };
    // Coordinates are GUI pixels. The pictures start at x = 0, 10 and 20 and are 8 wide, so x = 8
    // falls in a gap, and 25 is column 5 of the fluid texture, outside its green corner. A texture
    // drawn upside down would show green at (22, 6).
    const Probe probes[] = {
        {"red icon, top half", 0, 0, red},         {"red icon, top half, far corner", 7, 3, red},
        {"red icon, clear bottom half", 3, 5, white}, {"blue icon", 14, 2, blue},
        {"between the icons", 8, 1, white},        {"fluid texture, green corner", 21, 1, green},
        {"fluid texture, blue", 25, 1, blue},      {"fluid texture, blue below", 22, 6, blue},
    };
    for (const Probe& probe : probes) {
        Rgba got = guiPixel(shot, probe.x, probe.y);
        // Only the colour is compared, so the alpha read back is overwritten.
        got[3] = 255;
        EXPECT_EQ(got, probe.expected) << probe.what;
    }
    // The blocks and their icons go when the test returns, and a frame still on the GPU may be
    // using them.
    context->getDevice()->waitIdle();
}

} // namespace
