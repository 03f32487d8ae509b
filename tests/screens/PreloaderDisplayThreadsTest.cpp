// The loading screen with the game's own tasks in a real window (Xvfb,
// lavapipe, the validation layer on): the worker decodes and records while
// the render thread draws the bar and completes the uploads the tasks post;
// every material, font sheet, block icon and the atlas palette ends up on the
// GPU before the main menu takes over. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include "blocks/AirBlock.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "blocks/BlockSprite.h"
#include "core/Bitmap.h"
#include "core/VoxelSprite.h"
#include "render/Animation.h"
#include "render/BlockLoadingTasks.h"
#include "render/ContextGuiBackend.h"
#include "render/GraphicsContext.h"
#include "render/Material.h"
#include "render/vk/Buffer.h"
#include "render/vk/Image.h"
#include "render/world/Cubemap.h"
#include "render/world/Model.h"
#include "render/vk/Device.h"
#include "screens/Display.h"
#include "screens/MainMenuDisplay.h"
#include "screens/PreloaderDisplay.h"
#include "support/client/GraphicsFixture.h"

namespace {

// A cube of one colour with an icon of that colour.
class ColourBlock : public Block {
public:
    ColourBlock(std::string name, RGBABytes colour) : Block(std::move(name), "Colour", 1.0f), colour(colour) {}
    void loadBlockSprites(BlockAtlas& atlas, Bitmap& icon, VoxelSprite&) override {
        BlockSprite sprite;
        sprite.addFrame().colorMap.fill(colour);
        atlas.addSprite(sprite);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) icon.setColor({x, y}, colour);
    }
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return 0; }
    bool isFullyOpaque() override { return true; }

    RGBABytes colour;
};

class PreloaderDisplayThreads : public testutil::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        if (HasFatalFailure()) return;
        cwd = std::make_unique<testutil::ScopedCwd>(dir.path());
        // Air and two blocks of this test (the catalogue's own looks are the
        // client's start-up test's business), on an atlas of their own: an
        // earlier load in the process has freed the palette of its atlas.
        blockRegistry.shutdown();
        blockRegistry.registerBlock<AirBlock>("main:air");
        blockRegistry.registerBlock<ColourBlock>("test:red", RGBABytes{255, 0, 0, 255});
        blockRegistry.registerBlock<ColourBlock>("test:green", RGBABytes{0, 255, 0, 255});
        Display::navStack.clear();
        context = std::make_unique<GraphicsContext>();
    }
    void TearDown() override {
        if (context) context->getDevice()->waitIdle();
        Display::navStack.clear();
        ContextGuiBackend::release();
        context.reset();
        blockRegistry.shutdown();
        cwd.reset();
        GraphicsTest::TearDown();
    }

    std::unique_ptr<testutil::ScopedCwd> cwd;
    std::unique_ptr<GraphicsContext> context;
};

TEST_F(PreloaderDisplayThreads, UploadsCompleteOnTheRenderThreadBeforeTheMainMenu) {
    Display::navPush<PreloaderDisplay>();
    auto screen = std::static_pointer_cast<PreloaderDisplay>(Display::getCurrent());
    const size_t tasks = screen->getTaskCount();
    ASSERT_GT(tasks, 300u);
    uint32_t last = 0;
    int frames = 0, framesWithProgressBelowTotal = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(6);
    while (!std::dynamic_pointer_cast<MainMenuDisplay>(Display::getCurrent())) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << screen->getProgress() << " of " << tasks;
        context->drawFrame();
        ++frames;
        uint32_t now = screen->getProgress();
        ASSERT_GE(now, last);
        ASSERT_LE(now, tasks);
        if (now < tasks) ++framesWithProgressBelowTotal;
        last = now;
    }
    EXPECT_EQ(screen->getProgress(), tasks);
    // Uploads complete at most eight per frame: the bar took many frames to fill.
    EXPECT_GT(framesWithProgressBelowTotal, 20);
    // A few frames of the main menu, drawn with what was loaded.
    for (int i = 0; i < 3; ++i) context->drawFrame();

    for (const auto& [name, material] : Material::materialTable()) {
        EXPECT_NE(material->descriptorSet(), nullptr) << name;
        EXPECT_EQ(material->getComponentCount(), 5u) << name;
    }
    for (Animation* animation : {&Animation::logo, &Animation::pinging}) {
        ASSERT_GT(animation->getFrameCount(), 0u);
        for (size_t i = 0; i < animation->getFrameCount(); ++i)
            EXPECT_NE(animation->getFrameAt(i * 200)->descriptorSet(), nullptr);
    }
    blockRegistry.forEachBlock([](Block& block) {
        ASSERT_NE(block.getIcon(), nullptr) << block.getName();
        EXPECT_NE(block.getIcon()->descriptorSet(), nullptr) << block.getName();
    });
    EXPECT_NEAR(blockRegistry.getBlockByName("test:green").getMapColor().g, 1.0f, 0.002f);
    EXPECT_NE(BlockLoadingTasks::getVoxelPaletteDescSet(), nullptr);
    // The sky and the global models.
    ASSERT_NE(Cubemap::sunmap.getImage(), nullptr);
    EXPECT_EQ(Cubemap::sunmap.getImage()->getArrayLayers(), 6u);
    ASSERT_NE(Cubemap::starNoise.getImage(), nullptr);
    EXPECT_EQ(Cubemap::starNoise.getImage()->getDims(), (std::array<uint32_t, 2>{1024, 1024}));
    ASSERT_NE(Model::player, nullptr);
    EXPECT_EQ(Model::player->getVoxelBuffer()->getSize(), 16u + 4 * uint64_t(VoxelSprite::player.getVolume()));
    EXPECT_NE(Model::miningRigLaser, nullptr);
    blockRegistry.forEachBlock([](Block& block) { EXPECT_NE(block.getIconModel(), nullptr) << block.getName(); });
    // Air, red and green.
    const uint64_t voxels = blockRegistry.getAtlas().getNumVoxels();
    EXPECT_EQ(voxels, 3u);

    const std::string text = log();
    size_t summary = text.find("Preloading complete.");
    ASSERT_NE(summary, std::string::npos);
    EXPECT_NE(text.find("  Voxels in palette:     " + std::to_string(voxels) + "\n", summary), std::string::npos)
        << text.substr(summary);
    EXPECT_NE(text.find("  Block atlas nodes:     " + std::to_string(blockRegistry.getAtlasNodes().size()) + "\n", summary),
              std::string::npos);
}

} // namespace
