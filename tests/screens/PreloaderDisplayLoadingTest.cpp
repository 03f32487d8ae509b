// The game's own loading tasks on the generated asset tree: run in order on
// the worker, each counted once, and then the summary with the counts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "blocks/BlockRegistry.h"
#include "core/AssetManager.h"
#include "core/Log.h"
#include "core/Sound.h"
#include "core/VoxelSprite.h"
#include "render/Animation.h"
#include "render/Font.h"
#include "render/Material.h"
#include "render/world/Model.h"
#include "screens/Display.h"
#include "screens/MainMenuDisplay.h"
#include "screens/PreloaderDisplay.h"
#include "support/TestUtil.h"

namespace {

// Runs the default loading tasks on the real worker while the test thread polls for the hand-over
// to the main menu. The asset directory and the log are set up first, then the screen is built and
// its task count compared with a total worked out here. After the hand-over the global assets are
// checked in memory, and the log for its loading lines and the summary.
TEST(PreloaderDisplayLoadingTest, LoadsEveryAssetOnTheWorkerThenLogsTheSummary) {
    // Comes before assets.init(), so that the generated tree is already named when the assets are
    // set up. The 1 replaces a value already in the environment.
    setenv("KELMORVANE_ASSETS_DIR", KELMORVANE_GENERATED_ASSETS, 1);
    assets.init();
    testutil::TempDir dir;
    const std::string logPath = dir.file("client.log");
    Log::init(logPath);

    size_t materials = 0, sounds = 0;
// The list macro applies this to each of its entries, so a list of three would expand to three
// increments. The expected total thus follows the lists when an entry is added.
#define KELMORVANE_COUNT(n) ++materials;
    KELMORVANE_MATERIALS(KELMORVANE_COUNT)
#undef KELMORVANE_COUNT
#define KELMORVANE_COUNT(n) ++sounds;
    KELMORVANE_SOUNDS(KELMORVANE_COUNT)
#undef KELMORVANE_COUNT

    Display::navStack.clear();
    Display::navPush<PreloaderDisplay>();
    auto screen = std::static_pointer_cast<PreloaderDisplay>(Display::getCurrent());
    // Materials, two animations, sounds, two cube maps, 13 voxel models, two
    // fonts, one per block, the atlas palette.
    EXPECT_EQ(screen->getTaskCount(), materials + 2 + sounds + 2 + 13 + 2 + blockRegistry.getTotalBlocks() + 1);
    // Building the screen must load nothing; this also gives the width check after loading its
    // meaning.
    EXPECT_EQ(Material::menuBackground.width(), 0);

    // No frame is drawn in this test, so the worker is started by hand.
    screen->startWorker();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    // The call both asks and acts: once it returns true, the main menu is the current display.
    while (!screen->handOverIfComplete()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << screen->getProgress() << " of " << screen->getTaskCount();
        ASSERT_LE(screen->getProgress(), screen->getTaskCount());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(screen->getProgress(), screen->getTaskCount());
    EXPECT_TRUE(std::dynamic_pointer_cast<MainMenuDisplay>(Display::getCurrent()));

    EXPECT_GT(Material::menuBackground.width(), 0);
    EXPECT_GT(Material::heart.width(), 0);
    EXPECT_GT(Animation::logo.getFrameCount(), 1u);
    EXPECT_GT(Animation::pinging.getFrameCount(), 0u);
    EXPECT_NE(Font::generic.findGlyph('A'), nullptr);
    EXPECT_NE(Font::counter.findGlyph('7'), nullptr);
    // Compares addresses: the lookup by name must give the global sound itself, not a copy.
    EXPECT_EQ(&Sound::byName("buttonClick"), &Sound::buttonClick);
    // The global sprites are read; their models need a graphics context.
    EXPECT_FALSE(VoxelSprite::player.isSingularity());
    EXPECT_FALSE(VoxelSprite::cracks7.isSingularity());
    EXPECT_FALSE(VoxelSprite::miningRigLaser.isSingularity());
    EXPECT_EQ(Model::player, nullptr);

    Log::flush();
    std::string log = testutil::readFile(logPath);
    EXPECT_NE(log.find("Loading material 'menuBackground' ..."), std::string::npos);
    EXPECT_NE(log.find("Loading sound 'buttonClick' ..."), std::string::npos);
    EXPECT_NE(log.find("Loading font 'counter'..."), std::string::npos);
    EXPECT_NE(log.find("Loading cubemap 'sunmap' ..."), std::string::npos);
    EXPECT_NE(log.find("Loading sprite 'miningRigAxelY' ..."), std::string::npos);
    size_t summary = log.find("Preloading complete.");
    // The labels below are searched from this position on, so a match earlier in the log does not
    // count.
    ASSERT_NE(summary, std::string::npos);
    EXPECT_NE(log.find("  Load time:             ", summary), std::string::npos);
    EXPECT_NE(log.find("  World types:           ", summary), std::string::npos);

    // The stack and the environment outlive this test, so both are reset for whatever runs later
    // in the process.
    Display::navStack.clear();
    unsetenv("KELMORVANE_ASSETS_DIR");
}

} // namespace
