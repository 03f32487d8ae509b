// The in-game screen draws its world in real frames (Xvfb, lavapipe, the
// validation layer on): a flat world of one colour below the horizon and
// the sky above it, and chunks that appear once loaded and encoded and leave
// again when the window lets go of them.
#include <gtest/gtest.h>

#include <SDL_events.h>
#include <SDL_video.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <sstream>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "World/Chunk.h"
#include "World/World.h"
#include "blocks/AirBlock.h"
#include "blocks/BlockAtlas.h"
#include "blocks/Block.h"
#include "blocks/BlockRegistry.h"
#include "blocks/BlockSprite.h"
#include "blocks/kinds/TorchEffect.h"
#include "content/FluidRegistry.h"
#include "core/Async.h"
#include "core/Bitmap.h"
#include "core/Settings.h"
#include "entities/ItemEntity.h"
#include "entities/MiningRigEntity.h"
#include "entities/Player.h"
#include "items/BasicItem.h"
#include "items/BlockItem.h"
#include "items/ItemStack.h"
#include "platform/Clock.h"
#include "platform/Sdl.h"
#include "render/BlockLoadingTasks.h"
#include "render/GraphicsContext.h"
#include "render/LightingStage.h"
#include "render/Font.h"
#include "render/Material.h"
#include "render/vk/ShaderModule.h"
#include "render/vk/Swapchain.h"
#include "render/world/ChunkSubtree.h"
#include "render/world/ChunkWindow.h"
#include "render/world/CombineStage.h"
#include "render/world/Cubemap.h"
#include "render/world/FrameDrawer.h"
#include "render/world/FrameUniforms.h"
#include "render/world/Model.h"
#include "render/world/ModelStage.h"
#include "render/world/ParticlesStage.h"
#include "render/world/TerrainStage.h"
#include "render/world/VoxelSpriteRenderer.h"
#include "render/world/PipelineStage.h"
#include "render/world/StarCells.h"
#include "render/world/WorldGraphics.h"
#include "screens/WorldDisplay.h"
#include "support/AssetFixture.h"
#include "support/BuildPaths.h"
#include "support/ChunkFixtures.h"
#include "support/LogCapture.h"
#include "support/WorldgenFixtures.h"
#include "support/client/FrameFixture.h"
#include "support/client/WindowSystem.h"
#include "worldgen/SurvivalWorldGenerator.h"
#include "worldgen/TerrainGenerator.h"

namespace world_drawing_test {

// A cube of one opaque colour.
class PlainBlock : public Block {
public:
    PlainBlock(std::string name, RGBABytes colour) : Block(std::move(name), "Plain", 1.0f), colour(colour) {}
    void loadBlockSprites(BlockAtlas& atlas, Bitmap&, VoxelSprite&) override {
        BlockSprite sprite;
        sprite.addFrame().colorMap.fill(colour);
        reference = atlas.addSprite(sprite);
    }
    uint32_t getBlockSprite(Position, uint8_t, World&) override { return reference; }
    bool isFullyOpaque() override { return true; }

    RGBABytes colour;
    uint32_t reference = 0;
};

// A plain block whose item is drawn as a model the test gives it.
class IconBlock : public PlainBlock {
public:
    using PlainBlock::PlainBlock;
    void setIconModel(std::shared_ptr<Model> model) { iconModel = std::move(model); }
};

// An invisible block whose meta 1 shines orange.
class TorchBlock : public AirBlock {
public:
    using AirBlock::AirBlock;
    glm::vec3 getLightColor(uint8_t meta) override { return meta == 1 ? glm::vec3(1, 0.5f, 0) : glm::vec3(0); }
    float getLightVariance(uint8_t) override { return 0; }
};

// An invisible block with a torch's flame.
class FlameBlock : public AirBlock {
public:
    using AirBlock::AirBlock;
    void getEffects(uint8_t, glm::vec3 position, std::vector<std::shared_ptr<BlockEffect>>& out) override {
        out.push_back(std::make_shared<TorchEffect>(position));
    }
};

// Chunks load at once: solid ground (block 1) below z = 0, air above; with
// the wall, a white wall (block 2) along y = 12 from z = 0 to 7 in every
// chunk, and unless switched off a lit torch (block 3) at (8, 11, 1) before
// it; with the flame, a flame block (4) at (7, 13, 0); a wall block at each
// of the floating positions.
class FlatWorld : public testutil::GridWorld {
public:
    FlatWorld() { onBlockTableLoaded({"main:air", "test:ground", "test:wall", "test:torch", "test:flame"}); }
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override {
        const Chunk::Position at = chunk->getPosition();
        if (at.z < 0) chunk->prefill(1, 0);
        if (wall && at.z == 0 && at.y == 0) {
            for (int x = 0; x < 16; ++x)
                for (int z = 0; z < 8; ++z) chunk->setBlockAndMeta({x, 12, z}, 2, 0);
            if (at.x == 0 && torch) chunk->setBlockAndMeta({8, 11, 1}, 3, 1);
        }
        if (flame && at == Chunk::Position{0, 0, 0}) chunk->setBlockAndMeta({7, 13, 0}, 4, 0);
        const glm::ivec3 origin(at.x, at.y, at.z);
        for (const glm::ivec3& block : floating) {
            const glm::ivec3 local = block - origin;
            if (glm::all(glm::greaterThanEqual(local, glm::ivec3(0))) && glm::all(glm::lessThan(local, glm::ivec3(16))))
                chunk->setBlockAndMeta({local.x, local.y, local.z}, 2, 0);
        }
        chunk->markLoadingComplete();
    }
    uint64_t getWorldTime() const override { return worldTime; }
    void addEntity(uint64_t id, std::shared_ptr<Entity> entity) { entities[id] = std::move(entity); }
    void removeEntity(uint64_t id) { entities.erase(id); }
    void putBeltView(uint64_t id, const BeltView& view) {
        // As a world takes a report: the new view gets its sprite node.
        std::unique_lock<std::shared_mutex> lock(beltViewLock);
        beltViews[id] = view;
        assignBeltViewSprite(id);
    }
    bool wall = false;
    bool torch = true;
    bool flame = false;
    std::vector<glm::ivec3> floating; // set before any chunk is asked for
    uint64_t worldTime = 0;
};

class WorldDrawingTest : public testutil::FrameTest {
protected:
    void SetUp() override {
        static bool started = (initAsync(), true);
        (void)started;
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        settings = Settings();
        settings.horizontalViewDistance = 2;
        // A window of half the usual size, drawn at its full resolution: the world passes draw as many
        // pixels as at half the resolution of the usual window, while every pass over the whole
        // window, its presentation and the screenshots cost a quarter.
        SDL_SetWindowSize(context->getWindow(), windowSize.x, windowSize.y);
        ASSERT_TRUE(testutil::waitFor([&] {
            SDL_PumpEvents();
            context->onResized();
            if (!presentFrame()) return false;
            const VkExtent2D extent = context->swapchain().getExtent();
            return context->getWindowWidth() == windowSize.x && context->getWindowHeight() == windowSize.y &&
                   extent.width == uint32_t(windowSize.x) && extent.height == uint32_t(windowSize.y);
        }));
        settings.framebufferResolution = 100;
        // No test here looks at god rays, ambient occlusion or shadows, which cost most of a frame on
        // the software renderer; anti-aliasing is switched on where it is checked.
        settings.godRaySamples = 0;
        settings.fxaa = false;
        settings.ambientOcclusion = false;
        settings.shadows = false;
        blocks = std::make_unique<testutil::ScopedBlockNames>(std::vector<std::string>{});
        if (!blockRegistry.isValidBlock("test:ground")) {
            blockRegistry.registerBlock<PlainBlock>("test:ground", RGBABytes{40, 200, 40, 255});
            blockRegistry.registerBlock<PlainBlock>("test:wall", RGBABytes{220, 220, 220, 255});
            blockRegistry.registerBlock<TorchBlock>("test:torch");
        }
        if (!blockRegistry.isValidBlock("test:flame")) blockRegistry.registerBlock<FlameBlock>("test:flame");
        if (!blockRegistry.isValidBlock("test:iconBlock"))
            blockRegistry.registerBlock<IconBlock>("test:iconBlock", RGBABytes{30, 30, 230, 255});
        blockRegistry.getAtlas() = BlockAtlas(); // the palette of an earlier test is freed once uploaded
        for (const char* name : {"test:ground", "test:wall"}) {
            Bitmap icon(glm::uvec2(8, 8));
            VoxelSprite iconSprite;
            blockRegistry.getBlockByName(name).loadBlockSprites(blockRegistry.getAtlas(), icon, iconSprite);
        }
        // What the loading screen does: the palette and the two sky cube maps.
        std::atomic<uint32_t> progress{0};
        BlockLoadingTasks::loadVoxelPalette(blockRegistry.getAtlas(), progress);
        Cubemap::starNoise.generate({16, 16}, *Vk::ShaderModule::comp_starNoise, progress, StarCells::build());
        // A sun map without a sun: its star cells hold no star.
        Cubemap::sunmap.generate({16, 16}, *Vk::ShaderModule::comp_starNoise, progress,
                                 std::vector<uint32_t>(StarCells::build().size(), 0));
        for (int frame = 0; frame < 100 && progress.load() < 3; ++frame) ASSERT_TRUE(presentFrame());
        ASSERT_EQ(progress.load(), 3u);

        world = std::make_shared<FlatWorld>();
        world->setTimeOfDay(21600); // noon: the sun overhead
        player = std::make_shared<Player>(*world, "main:player", 1, "viewer");
        player->setPosition({fixed(8.5), fixed(8.5), fixed(0.0)});
        Display::navPush<WorldDisplay>(world, player);
        window = static_cast<WorldDisplay&>(*Display::getCurrent()).getChunkWindow();
    }
    void TearDown() override {
        if (context) context->getDevice()->waitIdle();
        if (window) window->purge();
        Display::navStack.clear();
        Model::releaseAll();
        if (blockRegistry.isValidBlock("test:iconBlock"))
            static_cast<IconBlock&>(blockRegistry.getBlockByName("test:iconBlock")).setIconModel(nullptr);
        world.reset();
        player.reset();
        settings = Settings();
        FrameTest::TearDown();
        blockRegistry.getAtlas() = BlockAtlas();
        blocks.reset();
    }
    // Updates the window until no chunk waits for encoding.
    bool settle() {
        for (int round = 0; round < 200; ++round) {
            awaitAsyncBarrier(AsyncBarrier::QueuesEmpty);
            window->update();
            bool waiting = false;
            for (int b = 0; b < ChunkWindow::bucketCount; ++b) waiting = waiting || !window->getBucket(b).empty();
            if (!waiting) return true;
        }
        return false;
    }
    WorldDisplay& display() { return static_cast<WorldDisplay&>(*Display::getCurrent()); }
    // A frame with empty space skipping on or off in both frame drawers.
    testutil::Pixels shootSkipping(bool skipping) {
        WorldGraphics* graphics = display().getGraphics();
        EXPECT_NE(graphics, nullptr);
        for (int slot = 0; graphics && slot < 2; ++slot)
            if (FrameDrawer* drawer = graphics->getFrameDrawer(slot))
                drawer->getTerrainStage().setEmptySpaceSkipping(skipping);
        return screenshot();
    }

    static constexpr glm::ivec2 windowSize{800, 400};
    std::shared_ptr<FlatWorld> world;
    std::shared_ptr<Player> player;
    ChunkWindow* window = nullptr;
    std::unique_ptr<testutil::ScopedBlockNames> blocks;
    // Filed by name while the test lives; it goes after TearDown, once the device has let go of it.
    std::optional<Material> beltIcon;
};

using Rgb = std::array<int, 3>;
Rgb pixel(const testutil::Pixels& shot, uint32_t x, uint32_t y) {
    const uint8_t* p = shot.at(x, y);
    return {p[0], p[1], p[2]};
}
std::string describe(const Rgb& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}
bool isGround(const Rgb& c) { return c[1] > c[0] + 30 && c[1] > c[2] + 30; }
bool isSky(const Rgb& c) { return c[2] > c[1] && c[2] > c[0] && c[2] > 60; }

TEST_F(WorldDrawingTest, FlatGroundBelowTheHorizonAndSkyAboveAppearsAndLeavesWithItsChunks) {
    // Nothing shown yet: the sky all round.
    testutil::Pixels shot = screenshot();
    ASSERT_GT(shot.width, 0u);
    const uint32_t midX = shot.width / 2, top = shot.height / 8, bottom = shot.height * 7 / 8;
    EXPECT_TRUE(isSky(pixel(shot, midX, top))) << describe(pixel(shot, midX, top));
    EXPECT_TRUE(isSky(pixel(shot, midX, bottom))) << describe(pixel(shot, midX, bottom));

    // The chunks around the player load and are linked into the tree.
    window->setVisibleBox({-32, -32, -32, 48, 48, 48});
    ASSERT_TRUE(settle());
    for (bool fxaa : {false, true}) {
        SCOPED_TRACE(fxaa ? "fxaa on" : "fxaa off");
        settings.fxaa = fxaa;
        shot = screenshot();
        EXPECT_TRUE(isSky(pixel(shot, midX, top))) << describe(pixel(shot, midX, top));
        EXPECT_TRUE(isGround(pixel(shot, midX, bottom))) << describe(pixel(shot, midX, bottom));
        EXPECT_TRUE(isGround(pixel(shot, shot.width / 8, bottom))) << describe(pixel(shot, shot.width / 8, bottom));
    }

    // Let go of them: the ground is gone again.
    window->purge();
    shot = screenshot();
    EXPECT_TRUE(isSky(pixel(shot, midX, bottom))) << describe(pixel(shot, midX, bottom));

    ASSERT_NE(display().getFrameDrawer(), nullptr);
    std::ostringstream lines;
    settings.fxaa = false;
    display().getFrameDrawer()->writeStageDebugLines(lines);
    EXPECT_NE(lines.str().find(" Anti-alias: DISABLED\n"), std::string::npos);
    EXPECT_NE(lines.str().find("  Terrain: "), std::string::npos);
}

TEST_F(WorldDrawingTest, ARenderSizeOfPartBlocksIsDrawnToItsRightAndBottomEdges) {
    window->setVisibleBox({-32, -32, -32, 48, 48, 48});
    ASSERT_TRUE(settle());
    // 584 x 292: the last column of blocks of the rays' starts is 8 pixels wide, the last row 4 high.
    settings.framebufferResolution = 73;
    const testutil::Pixels shot = screenshot();
    ASSERT_GT(shot.width, 0u);
    WorldGraphics* graphics = display().getGraphics();
    ASSERT_NE(graphics, nullptr);
    const VkExtent2D extent = graphics->getRenderExtent();
    ASSERT_NE(extent.width % TerrainStage::rayBlockPixels, 0u);
    ASSERT_NE(extent.height % TerrainStage::rayBlockPixels, 0u);
    const uint32_t right = shot.width - 1, bottom = shot.height - 1;
    for (uint32_t y = 0; y < shot.height / 4; ++y)
        ASSERT_TRUE(isSky(pixel(shot, right, y))) << "at " << right << ", " << y << " " << describe(pixel(shot, right, y));
    for (uint32_t y = shot.height * 3 / 4; y < shot.height; ++y)
        ASSERT_TRUE(isGround(pixel(shot, right, y))) << "at " << right << ", " << y << " " << describe(pixel(shot, right, y));
    // (The hotbar lies at the left edge.)
    for (uint32_t x = shot.width / 4; x < shot.width; ++x)
        ASSERT_TRUE(isGround(pixel(shot, x, bottom))) << "at " << x << ", " << bottom << " " << describe(pixel(shot, x, bottom));
}

TEST_F(WorldDrawingTest, ATorchLightsTheWallBeforeItAtNight) {
    world->setTimeOfDay(64800); // midnight: no sun
    world->wall = true;
    window->setVisibleBox({-32, -32, -32, 48, 48, 48});
    ASSERT_TRUE(settle());
    const testutil::Pixels shot = screenshot();
    ASSERT_GT(shot.width, 0u);
    // The wall fills the view; the torch is a block below its middle.
    const Rgb nearTorch = pixel(shot, shot.width / 2, shot.height / 2);
    const Rgb farFromIt = pixel(shot, shot.width / 16, shot.height / 2);
    EXPECT_GT(nearTorch[0], farFromIt[0] + 40) << describe(nearTorch) << " " << describe(farFromIt);
    EXPECT_GT(nearTorch[0], nearTorch[2]) << describe(nearTorch);
    EXPECT_GE(nearTorch[1], farFromIt[1]) << describe(nearTorch) << " " << describe(farFromIt);
}

// Where a point (blocks, relative to the eye) lands in a screenshot of the
// frame whose uniforms are given.
std::array<uint32_t, 2> projectToShot(const FrameUniforms& u, glm::vec3 point, const testutil::Pixels& shot) {
    const glm::vec4 clip = u.projection * u.view * glm::vec4(point, 1.0f);
    const float x = (clip.x / clip.w + 1.0f) * 0.5f, y = (clip.y / clip.w + 1.0f) * 0.5f;
    return {static_cast<uint32_t>(std::clamp(x, 0.0f, 1.0f) * float(shot.width - 1)),
            static_cast<uint32_t>(std::clamp(y, 0.0f, 1.0f) * float(shot.height - 1))};
}

TEST_F(WorldDrawingTest, LightsFarApartEachLightTheirOwnPartOfTheWallAmongManyThatLightNothing) {
    // Far enough back to see 50 blocks of the wall, and no fog on it.
    settings.horizontalViewDistance = 3;
    world->setTimeOfDay(64800);
    world->wall = true;
    world->torch = false;
    player->setPosition({fixed(8.5), fixed(-6.0), fixed(0.0)});
    window->setVisibleBox({-32, -32, -16, 48, 32, 16});
    ASSERT_TRUE(settle());

    // Seven small lights just before the wall, 7 blocks apart: each reaches
    // 6 blocks, so none reaches the wall before another, and each covers
    // only a few of the screen's tiles.
    struct Spot {
        int x;
        int channel;
    };
    std::vector<Spot> spots;
    for (int i = 0; i < 7; ++i) spots.push_back({-12 + 7 * i, i % 3});
    LightingStage& lighting = display().getLightingStage();
    std::vector<uint32_t> slots;
    for (const Spot& spot : spots) {
        glm::vec3 color(0.0f);
        color[spot.channel] = 0.05f;
        const LightSource light({spot.x * 8 + 4, 11 * 8 + 4, 3 * 8 + 4}, color, 0.0f);
        ASSERT_EQ(light.reach, 6);
        slots.push_back(lighting.addLightSource(light));
    }
    // Hundreds more that light nothing on the screen: behind the camera, high
    // in the sky, and beyond the wall's ends.
    for (int i = 0; i < 400; ++i) {
        const int along = (i % 100) * 8;
        const glm::ivec3 where[] = {{along - 400, -40 * 8, 12}, {along - 400, 8 * 8, 80 * 8}, {-120 * 8, along, 12},
                                    {140 * 8, along, 12}};
        slots.push_back(lighting.addLightSource(LightSource(where[i / 100], {1, 1, 1}, 0.0f)));
    }

    const testutil::Pixels shot = screenshot();
    ASSERT_GT(shot.width, 0u);
    const FrameUniforms& u = display().getFrameDrawer()->getUniforms();
    const glm::vec3 eye(8.5f, -6.0f, static_cast<float>(static_cast<double>(player->getEyePos().z)));
    auto onWall = [&](float x, float z) { return projectToShot(u, glm::vec3(x, 12.0f, z) - eye, shot); };
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.x);
        const auto at = onWall(float(spot.x) + 0.5f, 3.5f);
        const Rgb lit = pixel(shot, at[0], at[1]);
        for (int c = 0; c < 3; ++c) {
            if (c == spot.channel) continue;
            EXPECT_GT(lit[spot.channel], lit[c] + 40) << describe(lit);
        }
    }
    // Halfway between two of them, next to nothing.
    const auto away = onWall(-1.5f, 3.5f);
    const Rgb dark = pixel(shot, away[0], away[1]);
    EXPECT_LT(std::max({dark[0], dark[1], dark[2]}), 40) << describe(dark);

    // Released, the lights are gone from the wall.
    for (uint32_t slot : slots) lighting.releaseLightSource(slot);
    const testutil::Pixels after = screenshot();
    ASSERT_GT(after.width, 0u);
    const auto third = onWall(float(spots[2].x) + 0.5f, 3.5f);
    const Rgb unlit = pixel(after, third[0], third[1]);
    EXPECT_LT(std::max({unlit[0], unlit[1], unlit[2]}), 40) << describe(unlit);
}

// A light in the camera's own voxel lights the wall straight ahead while the wall lies within its
// reach, and leaves it dark once it reaches less far.
TEST_F(WorldDrawingTest, ALightAtTheCameraLightsTheWallAheadOnlyWithinItsReach) {
    settings.horizontalViewDistance = 3;
    world->setTimeOfDay(64800);
    world->wall = true;
    world->torch = false;
    player->setPosition({fixed(8.5), fixed(6.0), fixed(0.0)});
    window->setVisibleBox({-32, -32, -16, 48, 32, 16});
    ASSERT_TRUE(settle());
    ASSERT_GT(screenshot().width, 0u);
    const FrameUniforms& u = display().getFrameDrawer()->getUniforms();
    const glm::vec3 eye(8.5f, 6.0f, static_cast<float>(static_cast<double>(player->getEyePos().z)));
    LightingStage& lighting = display().getLightingStage();
    struct Case {
        float red;
        int32_t reach;
        bool lit;
    };
    // The wall's point ahead lies a little over 6 blocks from the eye.
    for (const Case c : {Case{1.0f, 25, true}, Case{0.04f, 5, false}}) {
        SCOPED_TRACE(c.reach);
        const LightSource light(u.cameraVoxel, {c.red, 0.0f, 0.0f}, 0.0f);
        ASSERT_EQ(light.reach, c.reach);
        const uint32_t slot = lighting.addLightSource(light);
        const testutil::Pixels shot = screenshot();
        lighting.releaseLightSource(slot);
        ASSERT_GT(shot.width, 0u);
        const auto at = projectToShot(u, glm::vec3(8.5f, 12.0f, 3.5f) - eye, shot);
        const Rgb wall = pixel(shot, at[0], at[1]);
        if (c.lit)
            EXPECT_GT(wall[0], std::max(wall[1], wall[2]) + 40) << describe(wall);
        else
            EXPECT_LT(std::max({wall[0], wall[1], wall[2]}), 40) << describe(wall);
    }
}

// With shadows on, a block between a light and the wall keeps that light off the wall behind it,
// while another light that sees the same part of the wall still lights it; with shadows off both do.
TEST_F(WorldDrawingTest, WithShadowsABlockInTheWayKeepsOneOfTwoLightsOffTheWall) {
    settings.horizontalViewDistance = 3;
    world->setTimeOfDay(64800);
    world->wall = true;
    world->torch = false;
    world->floating = {{2, 9, 3}};
    player->setPosition({fixed(8.5), fixed(-6.0), fixed(0.0)});
    window->setVisibleBox({-32, -32, -16, 48, 32, 16});
    ASSERT_TRUE(settle());
    // A red light right behind the post, a green one off to its side, both 3.5 blocks before the wall.
    LightingStage& lighting = display().getLightingStage();
    const uint32_t red = lighting.addLightSource(LightSource({2 * 8 + 4, 8 * 8 + 4, 3 * 8 + 4}, {1, 0, 0}, 0.0f));
    const uint32_t green = lighting.addLightSource(LightSource({8 * 8 + 4, 8 * 8 + 4, 3 * 8 + 4}, {0, 1, 0}, 0.0f));
    Rgb seen[2];
    for (const bool shadows : {false, true}) {
        settings.shadows = shadows;
        const testutil::Pixels shot = screenshot();
        ASSERT_GT(shot.width, 0u);
        // A spot of the wall in the post's shadow from the red light, in sight of the camera.
        const FrameUniforms& u = display().getFrameDrawer()->getUniforms();
        const glm::vec3 eye(8.5f, -6.0f, static_cast<float>(static_cast<double>(player->getEyePos().z)));
        const auto at = projectToShot(u, glm::vec3(4.5f, 12.0f, 3.5f) - eye, shot);
        seen[shadows] = pixel(shot, at[0], at[1]);
    }
    EXPECT_GT(seen[0][0], 60) << describe(seen[0]);
    EXPECT_LT(seen[1][0], seen[0][0] - 40) << describe(seen[1]) << " " << describe(seen[0]);
    EXPECT_GT(seen[1][1], 60) << describe(seen[1]);
    EXPECT_GT(seen[1][1], seen[1][0] + 40) << describe(seen[1]);
    lighting.releaseLightSource(red);
    lighting.releaseLightSource(green);
}

TEST_F(WorldDrawingTest, AFloatingBlocksSunShadowFallsOnGroundInTheNextColumnOfTheTree) {
    // A morning sun: the shadow of a block floating high up falls aslant, on ground of the tree's
    // next column of 16 x 16 blocks, whose own content lies far lower than the block.
    settings.horizontalViewDistance = 3;
    world->setTimeOfDay(14400);
    const glm::vec3 sun = glm::normalize(glm::vec3(player->getSkyboxTransform() * glm::vec4(0, 1, 0, 0)));
    ASSERT_GT(sun.z, 0.2f);
    ASSERT_GT(std::abs(sun.x), 0.2f);
    // The spot in the shadow, and the block towards the sun from it across the column's edge at x 16.
    const float height = 9.0f;
    const glm::vec2 offset = glm::vec2(sun) * (height / sun.z);
    const float spotX = sun.x < 0 ? 16.5f + std::max(0.0f, -offset.x - 3.0f) : 15.5f - std::max(0.0f, offset.x - 3.0f);
    const glm::vec3 spot(spotX, 6.5f, 0.0f);
    const glm::ivec3 block = glm::ivec3(glm::floor(spot + glm::vec3(offset, height)));
    ASSERT_NE(block.x >= 16, spot.x >= 16.0f) << "the block and its shadow in one column";
    world->floating = {block};
    player->setPosition({fixed(spot.x), fixed(-6.0), fixed(0.0)});
    window->setVisibleBox({-48, -32, -16, 64, 48, 32});
    ASSERT_TRUE(settle());
    settings.shadows = true;
    const testutil::Pixels shot = screenshot();
    ASSERT_GT(shot.width, 0u);
    const FrameUniforms& u = display().getFrameDrawer()->getUniforms();
    const glm::vec3 eye(spot.x, -6.0f, static_cast<float>(static_cast<double>(player->getEyePos().z)));
    // The middle of the shadow (the block's centre cast along the sun) and ground two blocks beside it.
    const glm::vec3 shade = glm::vec3(block) + 0.5f - sun * ((float(block.z) + 0.5f) / sun.z);
    const auto in = projectToShot(u, shade - eye, shot);
    const auto out = projectToShot(u, shade + glm::vec3(0.0f, -2.5f, 0.0f) - eye, shot);
    const Rgb dark = pixel(shot, in[0], in[1]), lit = pixel(shot, out[0], out[1]);
    EXPECT_TRUE(isGround(lit)) << describe(lit);
    EXPECT_LT(dark[1], lit[1] - 40) << describe(dark) << " " << describe(lit);
}

TEST_F(WorldDrawingTest, TheThirdPersonCameraLooksBackAtThePlayerFromBeforeItsEyes) {
    world->wall = true;
    window->setVisibleBox({-32, -32, -32, 48, 48, 48});
    ASSERT_TRUE(settle());
    const VkExtent2D render{800, 400};
    const auto eyeAt = [&] {
        const auto e = player->getEyePos();
        return glm::dvec3(static_cast<double>(e.x), static_cast<double>(e.y), static_cast<double>(e.z));
    };
    const auto cameraOf = [](const FrameUniforms& u) {
        glm::dvec3 c;
        for (int a = 0; a < 3; ++a) c[a] = (double(u.cameraVoxel[a]) + double(u.cameraFraction[a])) / 8.0;
        return c;
    };
    const FrameUniforms first = FrameDrawer::computeUniforms(display(), render, 0);
    EXPECT_LT(glm::length(cameraOf(first) - eyeAt()), 1e-3);

    SDL_Event press = sdl::makeKeyEvent(true, SDL_SCANCODE_F5, SDLK_F5);
    display().onEvent(press);
    ASSERT_TRUE(display().inThirdPersonView());
    struct Case {
        const char* name;
        float yaw;
        double distance; // 4 with nothing in the way; 0.1 short of the wall 3.5 blocks ahead
    };
    for (const Case c : {Case{"open", 3.14159265f, 4.0}, Case{"wall ahead", 0.0f, 3.4}}) {
        SCOPED_TRACE(c.name);
        player->setYaw(c.yaw);
        const glm::dvec3 forward(player->getForwardVector());
        const FrameUniforms u = FrameDrawer::computeUniforms(display(), render, 0);
        EXPECT_LT(glm::length(cameraOf(u) - (eyeAt() + forward * c.distance)), 1e-3);
        // The player's eye lies straight ahead of the camera, d blocks off.
        const glm::vec4 eyeInView = u.view * glm::vec4(0, 0, 0, 1);
        EXPECT_NEAR(eyeInView.x, 0.0f, 1e-4);
        EXPECT_NEAR(eyeInView.y, 0.0f, 1e-4);
        EXPECT_NEAR(eyeInView.z, -c.distance, 1e-3);
        // What lies ahead of the eye is behind the camera.
        const glm::vec4 ahead = u.view * glm::vec4(glm::vec3(forward) * 10.0f, 1.0f);
        EXPECT_GT(ahead.z, 0.0f);
        const glm::mat4 expected = glm::inverse(u.projection * FrameUniforms::halfTurn() * player->getCameraTransform());
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row)
                EXPECT_NEAR(u.inverseViewProjection[col][row], expected[col][row], 1e-4) << col << "," << row;
    }
    SDL_Event release = sdl::makeKeyEvent(false, SDL_SCANCODE_F5, SDLK_F5);
    display().onEvent(release);
    EXPECT_FALSE(display().inThirdPersonView());
}

// Once a full voxel tree shrank the drawn view, the fog, the far plane and the rays end at the
// drawn distance exactly as for a view distance setting of it; before, at the setting's.
TEST_F(WorldDrawingTest, AViewShrunkByAFullTreeFadesAndEndsAtTheDrawnDistance) {
    settings.horizontalViewDistance = 3;
    settings.verticalViewDistance = 5;
    window->setVisibleBox({-16, -16, -16, 32, 32, 16});
    ASSERT_TRUE(settle());
    ASSERT_TRUE(presentFrame());
    FrameDrawer* drawer = display().getFrameDrawer();
    ASSERT_NE(drawer, nullptr);
    struct Distances {
        FrameUniforms frame;
        TerrainStage::Uniforms terrain;
        CombineStage::Uniforms combine;
    };
    const auto distances = [&] {
        const FrameUniforms frame = FrameDrawer::computeUniforms(display(), {800, 400}, 0);
        return Distances{frame, TerrainStage::computeUniforms(*drawer), CombineStage::computeUniforms(*drawer, frame.projection)};
    };
    const Distances whole = distances();
    EXPECT_EQ(whole.frame.viewDistance, 48.0f);
    EXPECT_EQ(whole.frame.fogStart, 32.0f);
    EXPECT_EQ(whole.terrain.viewDistance, 48.0f);
    EXPECT_EQ(whole.combine.horizontalDistance, 48.0f);

    // Room for the chunks shown and hardly more: those further out fill the tree, and the window
    // warns that it shrinks the view.
    testutil::LogCapture log;
    VoxelTree& tree = window->getTree();
    tree.capNodes(tree.getNodesInUse() + ChunkWindow::treeHeadroom + ChunkSubtree::maxOwnedNodes + 16 + 4);
    window->setVisibleBox({-48, -48, -16, 64, 64, 16});
    ASSERT_TRUE(settle());
    ASSERT_EQ(window->getDrawnDistance(), std::optional<int>(1));
    EXPECT_FALSE(log.with("the view is drawn to 1 chunk.").empty());
    const Distances shrunk = distances();
    settings.horizontalViewDistance = 1;
    const Distances set = distances();
    EXPECT_EQ(shrunk.frame.viewDistance, set.frame.viewDistance);
    EXPECT_EQ(shrunk.frame.fogStart, set.frame.fogStart);
    EXPECT_EQ(shrunk.frame.projection, set.frame.projection);
    EXPECT_EQ(shrunk.terrain.viewDistance, set.terrain.viewDistance);
    EXPECT_EQ(shrunk.combine.horizontalDistance, set.combine.horizontalDistance);
    EXPECT_EQ(shrunk.combine.verticalDistance, 80.0f);
    EXPECT_EQ(set.frame.viewDistance, 16.0f);
}

// Pixels within `radius` of a point of the shot that pass the test.
template<typename Test>
int countAround(const testutil::Pixels& shot, std::array<uint32_t, 2> at, int radius, Test test) {
    int count = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = int(at[0]) + dx, y = int(at[1]) + dy;
            if (x < 0 || y < 0 || x >= int(shot.width) || y >= int(shot.height)) continue;
            count += test(pixel(shot, uint32_t(x), uint32_t(y))) ? 1 : 0;
        }
    return count;
}
bool isRed(const Rgb& c) { return c[0] > c[1] + 50 && c[0] > c[2] + 50; }
bool isYellow(const Rgb& c) { return c[0] > c[2] + 60 && c[1] > c[2] + 60; }
bool isDark(const Rgb& c) { return std::max({c[0], c[1], c[2]}) < 50; }

// A model of one solid colour filling its 8 × 8 × 8 voxels.
std::shared_ptr<Model> solidCube(RGBABytes colour) {
    VoxelSprite cube(glm::ivec3(8, 8, 8));
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) cube.at(x, y, z) = colour;
    return VoxelSpriteRenderer(cube).makeModel();
}
bool isMagenta(const Rgb& c) { return c[0] > c[1] + 50 && c[2] > c[1] + 50; }

// The world time of the seed's weather with the most rain, or the first
// without any, searched from the start.
uint64_t weatherTime(FlatWorld& world, bool wet) {
    uint64_t best = 0;
    float most = 0.0f;
    for (uint64_t t = 0; t < 4000000; t += 97) {
        world.worldTime = t;
        const float rain = world.getWeather().getRainIntensity();
        if (!wet && rain == 0.0f) return t;
        if (wet && rain > most) most = rain, best = t;
    }
    EXPECT_TRUE(wet && most > 0.2f) << most;
    return best;
}

// A particle drawn into one frame is gone from the first frame that draws none (the particle effects
// switched off), and the frames after it, which leave the still clear particle target alone, stay
// without it until the particles are drawn again.
TEST_F(WorldDrawingTest, AParticleLeavesTheFirstFrameThatDrawsNoParticles) {
    window->setVisibleBox({-32, -32, -32, 48, 48, 48});
    ASSERT_TRUE(settle());
    auto reds = [](const testutil::Pixels& shot) {
        int count = 0;
        for (uint32_t y = 0; y < shot.height; ++y)
            for (uint32_t x = 0; x < shot.width; ++x) count += isRed(pixel(shot, x, y)) ? 1 : 0;
        return count;
    };
    const int before = reds(screenshot());
    // A red cube 1.5 blocks wide, 4 blocks ahead of the player at about the height of the eye.
    IParticleEmitter::Particle particle;
    particle.position = {0.0f, 4.0f, 1.5f};
    particle.startSize = particle.endSize = glm::vec3(1.5f);
    particle.startColor = particle.endColor = {1.0f, 0.0f, 0.0f, 1.0f};
    particle.startTime = platform::steadyMillis();
    particle.endTime = particle.startTime + 3600000;
    window->emitParticle(particle);
    const int shown = reds(screenshot());
    EXPECT_GT(shown, before + 200);

    settings.particleEffects = false;
    EXPECT_LT(reds(screenshot()), before + 20);
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(presentFrame());
    EXPECT_LT(reds(screenshot()), before + 20);
    settings.particleEffects = true;
    EXPECT_GT(reds(screenshot()), before + 200);
}

TEST_F(WorldDrawingTest, PlayersTorchFlamesBeltItemsAndRainAreDrawnIntoTheWorld) {
    // The weather's seed, a dry time to start with and a rainy one for later.
    world->getWeather().init(GeneratorNode(0x5EED));
    const uint64_t rainy = weatherTime(*world, true), dry = weatherTime(*world, false);
    world->worldTime = dry;
    world->flame = true;
    window->setVisibleBox({-32, -32, -32, 48, 48, 48});
    ASSERT_TRUE(settle());
    // The flame's particles from settling have died; nothing else is there yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const testutil::Pixels empty = screenshot();
    ASSERT_GT(empty.width, 0u);
    // The player model: a red body 8 × 4 × 15 voxels.
    VoxelSprite body(glm::ivec3(8, 4, 15));
    for (int z = 0; z < 15; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) body.at(x, y, z) = RGBABytes{210, 30, 30, 255};
    Model::player = VoxelSpriteRenderer(body).makeModel();
    // A magenta item icon.
    Material& icon = beltIcon.emplace("testBeltItem");
    icon.setPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 0));
    std::vector<uint8_t> magenta;
    for (int i = 0; i < 64; ++i) magenta.insert(magenta.end(), {230, 20, 230, 255});
    icon.setPixels(8, 8, magenta);
    static BasicItem kind("test:beltItem", "Belt item", "testBeltItem");

    const FrameUniforms u = display().getFrameDrawer()->getUniforms();
    const auto eye = player->getEyePos();
    const glm::vec3 eyeAt(8.5f, 8.5f, static_cast<float>(static_cast<double>(eye.z)));
    auto at = [&](glm::vec3 point) { return projectToShot(u, point - eyeAt, empty); };
    const auto modelAt = at({11.5f, 14.5f, 1.2f}), flameAt = at({7.5f, 13.5f, 0.9f});
    // Where the flame's particles can be: its emission box and their rise.
    std::array<uint32_t, 4> flameBox{flameAt[0], flameAt[1], flameAt[0], flameAt[1]};
    for (float x : {7.3f, 7.7f})
        for (float y : {13.3f, 13.7f})
            for (float z : {0.65f, 1.3f}) {
                const auto corner = at({x, y, z});
                flameBox = {std::min(flameBox[0], corner[0]), std::min(flameBox[1], corner[1]),
                            std::max(flameBox[2], corner[0]), std::max(flameBox[3], corner[1])};
            }
    auto countInBox = [](const testutil::Pixels& shot, const std::array<uint32_t, 4>& box) {
        int count = 0;
        for (uint32_t y = box[1]; y <= box[3]; ++y)
            for (uint32_t x = box[0]; x <= box[2]; ++x) count += isRed(pixel(shot, x, y)) ? 1 : 0;
        return count;
    };
    const auto firstItemAt = at({7.25f, 12.5f, 0.4f}), movedItemAt = at({8.25f, 12.5f, 0.4f});
    for (const auto& spot : {modelAt, flameAt, firstItemAt, movedItemAt}) {
        ASSERT_GT(spot[0], 2u);
        ASSERT_LT(spot[0], empty.width - 3);
        ASSERT_GT(spot[1], 2u);
        ASSERT_LT(spot[1], empty.height - 3);
    }
    EXPECT_EQ(countAround(empty, modelAt, 2, isRed), 0);
    EXPECT_EQ(countInBox(empty, flameBox), 0);
    EXPECT_EQ(countAround(empty, firstItemAt, 2, isMagenta), 0);

    {
        SCOPED_TRACE("a player stands 6 blocks ahead to the right");
        auto other = std::make_shared<Player>(*world, "main:player", 2, "other");
        other->setPosition({fixed(11.5), fixed(14.5), fixed(0.0)});
        other->setYaw(3.14159265f);
        world->addEntity(2, other);
        const testutil::Pixels shot = screenshot();
        EXPECT_GE(countAround(shot, modelAt, 2, isRed), 20) << describe(pixel(shot, modelAt[0], modelAt[1]));
    }
    {
        SCOPED_TRACE("the other player's name tag, a mining rig's drill head and the block selector");
        // A font in which every character is a solid block 3 pixels wide.
        {
            testutil::AssetFixture files;
            files.text("fonts/tag/tag.def", "glyphHeight 7\nsheet s\nrange FFFD..FFFD at 0,0 width=3\n");
            files.png("fonts/tag/s.png", 3, 7, {"###", "###", "###", "###", "###", "###", "###"});
            std::atomic<uint32_t> progress{0};
            ASSERT_EQ(Font::generic.load("tag", progress), "");
            // Its sheet goes up with the next frames; the count comes after it.
            for (int frame = 0; frame < 100 && progress.load() < 1; ++frame) ASSERT_TRUE(presentFrame());
            ASSERT_EQ(progress.load(), 1u);
        }
        // The tag's black bar 3 blocks above the other player.
        const auto tagAt = at({11.5f, 14.5f, 3.0f});
        EXPECT_EQ(countAround(empty, tagAt, 2, isDark), 0);

        // A client's drill head: the area's axles at z = 4 ahead and above,
        // the head at (6, 14, 0) with the laser and pipe above it.
        for (auto* model : {&Model::miningRigAxelX, &Model::miningRigAxelY, &Model::miningRigJoint,
                            &Model::miningRigPipe, &Model::miningRigLaser})
            *model = solidCube(RGBABytes{230, 200, 20, 255});
        auto rig = std::make_shared<MiningRigEntity>(*world, "main:miningRigEntity", 3);
        std::vector<uint8_t> bind{0};
        serializeInto(bind, int32_t(5), int32_t(11), int32_t(4), int32_t(10), int32_t(16), int32_t(5), int32_t(6),
                      int32_t(14), int32_t(0));
        rig->onMessage(bind.data(), bind.size());
        world->addEntity(3, rig);
        const auto axleAt = at({8.5f, 14.5f, 4.5f}), jointAt = at({6.5f, 14.5f, 4.5f}),
                   pipeAt = at({6.5f, 14.5f, 2.5f}), laserAt = at({6.5f, 14.5f, 1.5f});
        for (const auto& spot : {axleAt, jointAt, pipeAt, laserAt}) EXPECT_EQ(countAround(empty, spot, 2, isYellow), 0);

        const testutil::Pixels shot = screenshot();
        EXPECT_GE(countAround(shot, tagAt, 2, isDark), 10) << describe(pixel(shot, tagAt[0], tagAt[1]));
        EXPECT_GE(countAround(shot, axleAt, 2, isYellow), 10) << describe(pixel(shot, axleAt[0], axleAt[1]));
        EXPECT_GE(countAround(shot, jointAt, 2, isYellow), 10) << describe(pixel(shot, jointAt[0], jointAt[1]));
        EXPECT_GE(countAround(shot, pipeAt, 2, isYellow), 10) << describe(pixel(shot, pipeAt[0], pipeAt[1]));
        EXPECT_GE(countAround(shot, laserAt, 2, isYellow), 10) << describe(pixel(shot, laserAt[0], laserAt[1]));
        world->removeEntity(3);

        // Looking down at the ground 4 blocks ahead: the selected block (which
        // a hand cannot dig) turns red, the block two further on stays green.
        player->setPitch(0.51f);
        if (player->getForwardVector().z > 0) player->setPitch(-0.51f);
        const glm::vec3 forward = player->getForwardVector();
        const glm::vec3 hit = eyeAt - forward * (eyeAt.z / forward.z);
        const glm::vec3 cell(std::floor(hit.x), std::floor(hit.y), -1.0f);
        world->addEntity(1, player); // drawn as a client's world draws its own player
        const testutil::Pixels selected = screenshot();
        const FrameUniforms looking = display().getFrameDrawer()->getUniforms();
        const auto onGround = [&](float x, float y) {
            const auto spot = projectToShot(looking, glm::vec3(x, y, 0.0f) - eyeAt, selected);
            return pixel(selected, spot[0], spot[1]);
        };
        const Rgb beside = onGround(cell.x + 2.5f, cell.y + 0.5f);
        EXPECT_TRUE(isGround(beside)) << describe(beside);
        // Four points of the block's top face, away from the crosshair.
        int turnedRed = 0;
        for (const glm::vec2 corner : {glm::vec2(0.2f, 0.2f), glm::vec2(0.8f, 0.2f), glm::vec2(0.2f, 0.8f),
                                       glm::vec2(0.8f, 0.8f)}) {
            const Rgb tinted = onGround(cell.x + corner.x, cell.y + corner.y);
            turnedRed += tinted[0] > beside[0] + 60 ? 1 : 0;
        }
        EXPECT_GE(turnedRed, 3);
        player->setPitch(0.0f);
        world->removeEntity(1);
    }
    {
        SCOPED_TRACE("the flame above a torch emits while the window updates");
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
            window->update();
        }
        ASSERT_GT(window->getParticleCount(), 0u);
        // The records are on the clock the particle programs read.
        const uint64_t now = sdl::getTicks();
        const ParticlesStage::Particle& p = window->getParticle(window->getParticleCount() - 1);
        EXPECT_LE(p.startTime, now);
        EXPECT_GE(p.startTime + 100, now);
        EXPECT_GT(p.endTime, p.startTime + 300);
        // The particles scatter over the flame's box and shrink away within a
        // third of a second, which a loaded machine may take for one screenshot:
        // the window emits again before each try.
        int red = 0;
        for (int attempt = 0; attempt < 5 && red == 0; ++attempt) {
            window->update();
            red = countInBox(screenshot(), flameBox);
        }
        EXPECT_GT(red, 0);
    }
    {
        SCOPED_TRACE("a running belt carries its items a block on between two frames");
        BeltView view;
        view.belt.id = 7;
        view.belt.start = {7, 12, 0};
        view.belt.side = Side(1); // east
        view.belt.length = 4;
        view.belt.items.push_back({0, ItemStack(&kind, 1)});
        view.belt.items.push_back({16, ItemStack(&kind, 1)});
        view.running = true;
        world->putBeltView(7, view);
        const testutil::Pixels first = screenshot();
        EXPECT_GT(countAround(first, firstItemAt, 2, isMagenta), 0) << describe(pixel(first, firstItemAt[0], firstItemAt[1]));
        EXPECT_EQ(countAround(first, movedItemAt, 2, isMagenta), 0);
        // Eight ticks of six world steps each: one block.
        for (int step = 0; step < 48; ++step) world->advanceBeltViews();
        const testutil::Pixels second = screenshot();
        EXPECT_EQ(countAround(second, firstItemAt, 2, isMagenta), 0);
        EXPECT_GT(countAround(second, movedItemAt, 2, isMagenta), 0) << describe(pixel(second, movedItemAt[0], movedItemAt[1]));
    }
    {
        SCOPED_TRACE("rain falls around the player");
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        window->update(); // dry: nothing falls, the weather's clock moves on
        const uint64_t before = window->getParticleCount();
        const testutil::Pixels dryShot = screenshot();
        world->worldTime = rainy;
        // Drops start 32 blocks up and take 800 ms to reach the ground.
        for (int i = 0; i < 8; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
            window->update();
        }
        EXPECT_GT(window->getParticleCount(), before + 500);
        const testutil::Pixels wetShot = screenshot();
        // Streaks of blue over the ground and the sky wherever drops fall (every pixel: one per pixel
        // the world passes drew).
        int bluer = 0;
        for (uint32_t y = 0; y < wetShot.height; ++y)
            for (uint32_t x = 0; x < wetShot.width; ++x) {
                const Rgb dryPixel = pixel(dryShot, x, y), wetPixel = pixel(wetShot, x, y);
                bluer += wetPixel[2] > dryPixel[2] + 25 && !isRed(wetPixel) ? 1 : 0;
            }
        EXPECT_GT(bluer, 20);
    }
    {
        SCOPED_TRACE("a frame draws a bounded number of models; the rest are dropped, counted and logged once");
        testutil::LogCapture capture;
        const uint64_t extra = 50;
        for (uint64_t id = 100; id < 100 + ModelStage::maxModelsPerFrame + extra; ++id)
            world->addEntity(id, std::make_shared<ItemEntity>(*world, id, fixed3(fixed(8.5), fixed(4.0), fixed(1.0)),
                                                              fixed3(fixed(0.0)), ItemStack(&kind, 1)));
        ASSERT_GT(screenshot().width, 0u);
        ASSERT_GT(screenshot().width, 0u);
        uint64_t dropped = 0;
        for (int slot = 0; slot < 2; ++slot) {
            const ModelStage& stage = display().getGraphics()->getFrameDrawer(slot)->getModelStage();
            EXPECT_EQ(stage.getDrawnThisFrame(), ModelStage::maxModelsPerFrame);
            dropped += stage.getDroppedModels();
        }
        EXPECT_GE(dropped, 2 * (extra + 1)); // the other player too
        EXPECT_EQ(capture.with("models in one frame").size(), 1u);
    }
}

TEST_F(WorldDrawingTest, ManyPlacementsOfOneModelAndAFewOfAnotherAreAllDrawnInOneFrame) {
    window->setVisibleBox({-32, -32, -32, 48, 48, 48});
    ASSERT_TRUE(settle());
    ASSERT_GT(screenshot().width, 0u); // the screen's shared objects, which models need
    // Players as red bodies 8 × 4 × 15 voxels; dropped block items as blue cubes.
    VoxelSprite body(glm::ivec3(8, 4, 15));
    for (int z = 0; z < 15; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) body.at(x, y, z) = RGBABytes{210, 30, 30, 255};
    Model::player = VoxelSpriteRenderer(body).makeModel();
    VoxelSprite cube(glm::ivec3(8, 8, 8));
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) cube.at(x, y, z) = RGBABytes{30, 30, 230, 255};
    auto& block = static_cast<IconBlock&>(blockRegistry.getBlockByName("test:iconBlock"));
    block.setIconModel(VoxelSpriteRenderer(cube).makeModel());
    static BlockItem blockKind("test:blockItem");

    // A wall of 7 × 5 items 6 blocks ahead, left of the middle, and three
    // players to the right of it.
    std::vector<glm::vec3> items, players;
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 7; ++column) items.push_back({2.5f + float(column), 14.5f, 0.5f + float(row)});
    for (float x : {10.5f, 12.0f, 13.5f}) players.push_back({x, 14.5f, 0.0f});
    uint64_t id = 10;
    for (const glm::vec3& at : items) {
        ItemStack stack(&blockKind, 1);
        stack.setStatePtr(new BlockItemState{&block});
        world->addEntity(id, std::make_shared<ItemEntity>(*world, id, fixed3(fixed(at.x), fixed(at.y), fixed(at.z)),
                                                          fixed3(fixed(0.0)), std::move(stack)));
        ++id;
    }
    for (const glm::vec3& at : players) {
        auto other = std::make_shared<Player>(*world, "main:player", id, "other" + std::to_string(id));
        other->setPosition({fixed(at.x), fixed(at.y), fixed(at.z)});
        other->setYaw(3.14159265f);
        world->addEntity(id++, other);
    }

    testutil::Pixels shot = screenshot();
    ASSERT_GT(shot.width, 0u);
    shot = screenshot(); // both frame drawers have drawn the crowd
    ASSERT_GT(shot.width, 0u);
    for (int slot = 0; slot < 2; ++slot) {
        const ModelStage& stage = display().getGraphics()->getFrameDrawer(slot)->getModelStage();
        // Each player also carries its name tag, a model of its own.
        EXPECT_EQ(stage.getDrawnThisFrame(), items.size() + 2 * players.size());
        EXPECT_EQ(stage.getDrawCallsThisFrame(), 2u + players.size()); // one per model
    }
    const FrameUniforms& u = display().getFrameDrawer()->getUniforms();
    const glm::vec3 eyeAt(8.5f, 8.5f, static_cast<float>(static_cast<double>(player->getEyePos().z)));
    auto at = [&](glm::vec3 point) { return projectToShot(u, point - eyeAt, shot); };
    auto isBlue = [](const Rgb& c) { return c[2] > c[0] + 50 && c[2] > c[1] + 50; };
    for (const glm::vec3& item : items) {
        SCOPED_TRACE("item at x " + std::to_string(item.x) + ", z " + std::to_string(item.z));
        const auto spot = at(item);
        ASSERT_GT(spot[0], 2u);
        ASSERT_LT(spot[0], shot.width - 3);
        EXPECT_GE(countAround(shot, spot, 1, isBlue), 5) << describe(pixel(shot, spot[0], spot[1]));
        // Between two items only the ground or the sky.
        const auto between = at(item + glm::vec3(0.5f, 0.0f, 0.5f));
        EXPECT_EQ(countAround(shot, between, 0, isBlue), 0);
    }
    for (const glm::vec3& standing : players) {
        SCOPED_TRACE("player at x " + std::to_string(standing.x));
        const auto spot = at(standing + glm::vec3(0.0f, 0.0f, 1.2f));
        ASSERT_LT(spot[0], shot.width - 3);
        EXPECT_GE(countAround(shot, spot, 2, isRed), 20) << describe(pixel(shot, spot[0], spot[1]));
    }
}

// The generated player model, drawn for another player 3 blocks ahead: facing the viewer he
// shows his face (skin and eyes), turned away the back of his head (hair).
TEST_F(WorldDrawingTest, AnotherPlayerShowsHisFaceFromInFrontAndHisHairFromBehind) {
    window->setVisibleBox({-32, -32, -32, 48, 48, 48});
    ASSERT_TRUE(settle());
    ASSERT_GT(screenshot().width, 0u); // the screen's shared objects, which models need
    VoxelSprite body;
    ASSERT_TRUE(body.loadFromVSP(std::string(KELMORVANE_GENERATED_ASSETS) + "/sprites/player.vsp"));
    // The model's skin in magenta and its hair in red, so that the shading cannot mix them up.
    const auto word = [](uint32_t rgb) {
        return VoxelSprite::colorWord(RGBABytes{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255});
    };
    const uint32_t skin = word(0xe8b48e), hair = word(0x8a5a34);
    int skinVoxels = 0, hairVoxels = 0;
    for (int z = 0; z < body.getSize().z; ++z)
        for (int y = 0; y < body.getSize().y; ++y)
            for (int x = 0; x < body.getSize().x; ++x) {
                skinVoxels += VoxelSprite::colorWord(body.at(x, y, z)) == skin ? 1 : 0;
                hairVoxels += VoxelSprite::colorWord(body.at(x, y, z)) == hair ? 1 : 0;
            }
    ASSERT_GT(skinVoxels, 0);
    ASSERT_GT(hairVoxels, 0);
    body.colorRemap({{skin, word(0xe614e6)}, {hair, word(0xd21e1e)}});
    Model::player = VoxelSpriteRenderer(body).makeModel();

    auto other = std::make_shared<Player>(*world, "main:player", 2, "other");
    other->setPosition({fixed(8.5), fixed(11.5), fixed(0.0)});
    world->addEntity(2, other);
    const glm::vec3 eyeAt(8.5f, 8.5f, static_cast<float>(static_cast<double>(player->getEyePos().z)));
    const glm::vec2 towardViewer(0.0f, -1.0f);
    // The head's middle, 1.5 blocks up, in a box within the face's width below the hair's top, on the
    // side of the head turned to the viewer (the model lies half a block deep behind its +y side, which
    // stands on the player's position).
    const auto headPixels = [&](const testutil::Pixels& shot, bool (*test)(const Rgb&)) {
        const FrameUniforms u = display().getFrameDrawer()->getUniforms();
        const glm::vec2 looking(other->getForwardVector());
        const float near = looking.y < 0 ? 11.5f : 11.0f;
        const auto from = projectToShot(u, glm::vec3(8.32f, near, 1.4f) - eyeAt, shot);
        const auto to = projectToShot(u, glm::vec3(8.68f, near, 1.7f) - eyeAt, shot);
        int count = 0;
        for (uint32_t y = std::min(from[1], to[1]); y <= std::max(from[1], to[1]); ++y)
            for (uint32_t x = std::min(from[0], to[0]); x <= std::max(from[0], to[0]); ++x)
                count += test(pixel(shot, x, y)) ? 1 : 0;
        return count;
    };
    {
        SCOPED_TRACE("he looks at the viewer");
        other->setYaw(player->getYaw() + 3.14159265f);
        ASSERT_GT(glm::dot(glm::vec2(other->getForwardVector()), towardViewer), 0.99f);
        const testutil::Pixels shot = screenshot();
        const int face = headPixels(shot, isMagenta), back = headPixels(shot, isRed), eyes = headPixels(shot, isDark);
        EXPECT_GE(face, 30);
        EXPECT_GE(eyes, 2);
        EXPECT_LT(back, face / 4);
    }
    {
        SCOPED_TRACE("he looks where the viewer looks");
        other->setYaw(player->getYaw());
        ASSERT_LT(glm::dot(glm::vec2(other->getForwardVector()), towardViewer), -0.99f);
        const testutil::Pixels shot = screenshot();
        const int face = headPixels(shot, isMagenta), back = headPixels(shot, isRed), eyes = headPixels(shot, isDark);
        EXPECT_GE(back, 30);
        EXPECT_EQ(eyes, 0);
        EXPECT_LT(face, back / 4);
    }
}

// Survival terrain generated as chunks are asked for.
class SurvivalWorld : public testutil::GridWorld {
public:
    SurvivalWorld() {
        std::vector<std::string> table = {"main:air"};
        for (const std::string& name : SurvivalWorldGenerator::getBlockNames()) table.push_back(name);
        table.push_back("main:glass");
        onBlockTableLoaded(table);
        generator = std::make_unique<SurvivalWorldGenerator>(*this, 0x5EED2026);
    }
    void onChunkRequested(std::shared_ptr<Chunk> chunk) override {
        generator->generateChunk(*chunk);
        const glm::ivec3 origin(chunk->getPosition().x, chunk->getPosition().y, chunk->getPosition().z);
        for (const glm::ivec3& at : glass) {
            const glm::ivec3 local = at - origin;
            if (glm::all(glm::greaterThanEqual(local, glm::ivec3(0))) && glm::all(glm::lessThan(local, glm::ivec3(16))))
                chunk->setBlockAndMeta({local.x, local.y, local.z}, getBlockId("main:glass"), 0);
        }
        chunk->markLoadingComplete();
    }
    std::unique_ptr<SurvivalWorldGenerator> generator;
    // Glass blocks built into the generated terrain; set before any chunk is asked for.
    std::vector<glm::ivec3> glass;
};

// The flat world's screen replaced by one of a survival world, the
// survival blocks' sprites in the palette.
class SurvivalDrawingTest : public WorldDrawingTest {
protected:
    void SetUp() override {
        WorldDrawingTest::SetUp();
        if (HasFatalFailure()) return;
        window = nullptr;
        Display::navStack.clear();
        // The water block's sprites name its fluid.
        registeredFluids = !fluidRegistry.getFluidByName("main:water");
        if (registeredFluids) fluidRegistry.registerAllFluids();
        blockRegistry.getAtlas() = BlockAtlas();
        std::vector<std::string> names = SurvivalWorldGenerator::getBlockNames();
        names.push_back("main:glass");
        for (const std::string& name : names) {
            Bitmap icon(glm::uvec2(8, 8));
            VoxelSprite iconSprite(glm::ivec3(8, 8, 8));
            blockRegistry.getBlockByName(name).loadBlockSprites(blockRegistry.getAtlas(), icon, iconSprite);
        }
        std::atomic<uint32_t> progress{0};
        BlockLoadingTasks::loadVoxelPalette(blockRegistry.getAtlas(), progress);
        for (int frame = 0; frame < 100 && progress.load() < 1; ++frame) ASSERT_TRUE(presentFrame());
        ASSERT_EQ(progress.load(), 1u);
        survival = std::make_shared<SurvivalWorld>();
        survival->setTimeOfDay(21600);
        top = survival->generator->getTerrain().getTopZ(8, 8);
        survivor = std::make_shared<Player>(*survival, "main:player", 1, "viewer");
        survivor->setPosition({fixed(8.5), fixed(8.5), fixed(double(top + 1))});
        Display::navPush<WorldDisplay>(survival, survivor);
        window = display().getChunkWindow();
    }
    void TearDown() override {
        if (context) context->getDevice()->waitIdle();
        if (window) window->purge();
        window = nullptr;
        Display::navStack.clear();
        survival.reset();
        survivor.reset();
        WorldDrawingTest::TearDown();
        if (registeredFluids) fluidRegistry.shutdown();
        platform::setMillisSource(nullptr);
    }
    std::shared_ptr<SurvivalWorld> survival;
    std::shared_ptr<Player> survivor;
    int top = 0;
    bool registeredFluids = false;
};

TEST_F(SurvivalDrawingTest, SkyAboveTheHorizonAndTerrainBelowIt) {
    const int chunkZ = top & ~15;
    window->setVisibleBox({-32, -32, chunkZ - 32, 48, 48, chunkZ + 48});
    ASSERT_TRUE(settle());
    const testutil::Pixels shot = screenshot();
    ASSERT_GT(shot.width, 0u);
    // Rows a sixteenth of the way from the top and from the bottom: mostly
    // sky above (a tree may stand in the way), terrain all along below.
    int skyAbove = 0, terrainBelow = 0, samples = 0;
    for (uint32_t x = shot.width / 32; x < shot.width; x += shot.width / 16, ++samples) {
        const Rgb high = pixel(shot, x, shot.height / 16), low = pixel(shot, x, shot.height * 15 / 16);
        skyAbove += isSky(high) ? 1 : 0;
        const bool lit = std::max({low[0], low[1], low[2]}) > 20;
        terrainBelow += !isSky(low) && lit ? 1 : 0;
        if (!lit || isSky(low)) ADD_FAILURE() << "not terrain at " << x << ": " << describe(low);
    }
    EXPECT_GE(skyAbove * 2, samples) << skyAbove << " of " << samples;
    EXPECT_EQ(terrainBelow, samples);
}

// The frame clock stands still at this many milliseconds after the video start: waves, animated
// blocks and the HUD's blinking are the same in every run.
constexpr uint64_t frozenTicks = 5000;
uint64_t frozenMillis = 0;
uint64_t frozenClock() { return frozenMillis; }

// Channel means of 16 x 16 tiles (the last row and column of tiles may be cut short).
std::vector<std::array<double, 3>> tileMeans(const testutil::Pixels& shot) {
    std::vector<std::array<double, 3>> means;
    for (uint32_t ty = 0; ty < shot.height; ty += 16)
        for (uint32_t tx = 0; tx < shot.width; tx += 16) {
            std::array<double, 3> sum{};
            int count = 0;
            for (uint32_t y = ty; y < std::min(ty + 16, shot.height); ++y)
                for (uint32_t x = tx; x < std::min(tx + 16, shot.width); ++x, ++count)
                    for (int c = 0; c < 3; ++c) sum[c] += shot.at(x, y)[c];
            for (double& s : sum) s /= count;
            means.push_back(sum);
        }
    return means;
}

// How far a frame is from the reference picture kept beside this test: the mean absolute
// difference per channel and the number of 16 x 16 tiles with a channel mean off by more than 4.
struct ReferenceDistance {
    std::array<double, 3> mean{};
    int offTiles = 0;
    double worstTile = 0;
};
// How far one frame is from another of the same size.
ReferenceDistance distanceBetween(const testutil::Pixels& shot, const testutil::Pixels& reference) {
    ReferenceDistance d;
    EXPECT_EQ(reference.width, shot.width);
    EXPECT_EQ(reference.height, shot.height);
    if (reference.width != shot.width || reference.height != shot.height) {
        d.offTiles = -1;
        return d;
    }
    for (uint32_t y = 0; y < shot.height; ++y)
        for (uint32_t x = 0; x < shot.width; ++x)
            for (int c = 0; c < 3; ++c) d.mean[c] += std::abs(int(shot.at(x, y)[c]) - int(reference.at(x, y)[c]));
    for (double& m : d.mean) m /= double(shot.width) * shot.height;
    const auto shotTiles = tileMeans(shot), referenceTiles = tileMeans(reference);
    for (size_t t = 0; t < shotTiles.size(); ++t) {
        double off = 0;
        for (int c = 0; c < 3; ++c) off = std::max(off, std::abs(shotTiles[t][c] - referenceTiles[t][c]));
        d.worstTile = std::max(d.worstTile, off);
        d.offTiles += off > 4.0 ? 1 : 0;
    }
    return d;
}
ReferenceDistance distanceFromReference(const testutil::Pixels& shot) {
    return distanceBetween(shot, testutil::readPng(std::string(testutil::buildpaths::sourceDir) +
                                                   "/tests/render/world/ReferenceFrame.png"));
}

// A fixed view over sea water with a glass wall standing in it, noon, every costly feature of the
// frame on (shadows, ambient occlusion, god rays, anti-aliasing), the clock standing still.
class ReferenceViewTest : public SurvivalDrawingTest {
protected:
    // The view's frame; `before` runs once the view's chunks are in the tree. KELMORVANE_FRAME_OUT
    // names a file the frame is also written to (how the reference picture was made).
    testutil::Pixels shoot(const std::function<void()>& before = {}) {
        constexpr glm::ivec2 size{400, 200};
        SDL_SetWindowSize(context->getWindow(), size.x, size.y);
        EXPECT_TRUE(testutil::waitFor([&] {
            SDL_PumpEvents();
            context->onResized();
            if (!presentFrame()) return false;
            const VkExtent2D extent = context->swapchain().getExtent();
            return extent.width == uint32_t(size.x) && extent.height == uint32_t(size.y);
        }));
        settings.horizontalViewDistance = 3;
        settings.godRaySamples = 40;
        settings.fxaa = true;
        settings.ambientOcclusion = true;
        settings.shadows = true;

        // The eye three blocks above the sea, looking along -y over the water at a glass wall
        // standing in it, the shore and a tree behind.
        const glm::ivec3 sea{136, 64, 0};
        for (int x = -4; x <= 4; ++x)
            for (int z = -2; z <= 5; ++z) survival->glass.push_back(sea + glm::ivec3(x, -6, z));
        survivor->setPosition({fixed(sea.x + 0.5), fixed(sea.y + 0.5), fixed(2.0)});
        survivor->setYaw(3.14159f);
        survivor->setPitch(0.35f);
        const int cx = sea.x & ~15, cy = sea.y & ~15;
        window->setVisibleBox({cx - 48, cy - 48, -32, cx + 64, cy + 64, 48});
        EXPECT_TRUE(settle());
        EXPECT_TRUE(presentFrame());
        if (before) before();

        frozenMillis = platform::steadyMillis() - sdl::getTicks() + frozenTicks;
        platform::setMillisSource(frozenClock);
        testutil::Pixels shot = screenshot();
        EXPECT_EQ(shot.width, uint32_t(size.x));
        EXPECT_EQ(shot.height, uint32_t(size.y));
        if (const char* out = std::getenv("KELMORVANE_FRAME_OUT")) {
            EXPECT_TRUE(Bitmap(glm::uvec2(shot.width, shot.height), shot.bytes.data()).writeToPNG(out));
        }
        return shot;
    }

    // Sunrise: the sun just over the land, the camera turned to face it.
    void faceTheLowSun() {
        survival->setTimeOfDay(1200);
        const glm::vec3 sun = glm::normalize(glm::vec3(survivor->getSkyboxTransform() * glm::vec4(0, 1, 0, 0)));
        float best = -2.0f, bestYaw = 0.0f, bestPitch = 0.0f;
        for (int y = 0; y < 360; ++y)
            for (int p = -80; p <= 80; ++p) {
                survivor->setYaw(float(y) * 0.0174533f);
                survivor->setPitch(float(p) * 0.0174533f);
                if (const float facing = glm::dot(survivor->getForwardVector(), sun); facing > best)
                    std::tie(best, bestYaw, bestPitch) = std::tuple(facing, survivor->getYaw(), survivor->getPitch());
            }
        survivor->setYaw(bestYaw);
        survivor->setPitch(bestPitch);
    }
};

// The frame drawn today matches the reference picture: a mean absolute difference under 1 of 255
// per channel and no 16 x 16 tile's mean off by more than 4 of 255.
TEST_F(ReferenceViewTest, AViewOverWaterAndGlassMatchesTheReferenceFrame) {
    const testutil::Pixels shot = shoot();
    ASSERT_GT(shot.width, 0u);
    const ReferenceDistance d = distanceFromReference(shot);
    for (int c = 0; c < 3; ++c) EXPECT_LT(d.mean[c], 1.0) << "channel " << c;
    EXPECT_EQ(d.offTiles, 0) << "worst tile channel off by " << d.worstTile;
}

// The same view with the node buffer written through storage windows far smaller than the tree:
// every chunk of the view is drawn and the picture still matches the reference.
TEST_F(ReferenceViewTest, ATreeOverSeveralStorageWindowsDrawsTheReferenceFrame) {
    ASSERT_TRUE(presentFrame()); // the node buffer exists: the view's chunks arrive as node writes
    VoxelTree& tree = window->getTree();
    ASSERT_NE(tree.getNodeBuffer(), nullptr);
    constexpr uint64_t windowNodes = 16384;
    tree.capStorageWindow(windowNodes);
    const testutil::Pixels shot = shoot();
    ASSERT_GT(shot.width, 0u);
    EXPECT_GT(tree.getNodesInUse(), 3 * windowNodes) << "the view's tree fits in too few windows";
    EXPECT_GE(tree.getStorageWindowCount(), 4u);
    for (int b = 0; b < ChunkWindow::bucketCount; ++b) EXPECT_TRUE(window->getBucket(b).empty());
    const ReferenceDistance d = distanceFromReference(shot);
    for (int c = 0; c < 3; ++c) EXPECT_LT(d.mean[c], 1.0) << "channel " << c;
    EXPECT_EQ(d.offTiles, 0) << "worst tile channel off by " << d.worstTile;
}

// Facing a low sun over the sea and the shore, the god rays at their strongest: the frame matches the
// reference picture of that view kept beside this test, within the same bounds.
TEST_F(ReferenceViewTest, AViewFacingTheLowSunMatchesItsReferenceFrame) {
    const testutil::Pixels shot = shoot([&] { faceTheLowSun(); });
    platform::setMillisSource(nullptr);
    ASSERT_GT(shot.width, 0u);
    const ReferenceDistance d = distanceBetween(
        shot, testutil::readPng(std::string(testutil::buildpaths::sourceDir) +
                                "/tests/render/world/ReferenceFrameFacingTheSun.png"));
    for (int c = 0; c < 3; ++c) EXPECT_LT(d.mean[c], 1.0) << "channel " << c;
    EXPECT_EQ(d.offTiles, 0) << "worst tile channel off by " << d.worstTile;
}

// With the sun out of view its glow is black and the god rays add nothing: the frame with them is
// the frame without, byte for byte, whether it is drawn into the window or through the anti-alias
// filter. Facing the sun, drawn into the window, the reduced-rate god rays still give the picture of
// full-rate ones.
TEST_F(ReferenceViewTest, GodRaysLeaveAViewAwayFromTheSunAsItIsAndMatchFullRateOnesFacingItWithoutAntiAliasing) {
    auto shot = [&](bool fxaa, bool facingTheSun, int samples, bool fullRate) {
        testutil::Pixels pixels = shoot([&] {
            if (facingTheSun) faceTheLowSun();
            settings.fxaa = fxaa;
            settings.godRaySamples = samples;
            WorldGraphics* graphics = display().getGraphics();
            ASSERT_NE(graphics, nullptr);
            graphics->fullRateGodRays = fullRate;
        });
        platform::setMillisSource(nullptr);
        return pixels;
    };
    for (const bool fxaa : {false, true}) {
        SCOPED_TRACE(fxaa ? "fxaa on" : "fxaa off");
        const testutil::Pixels with = shot(fxaa, false, 40, false);
        const testutil::Pixels without = shot(fxaa, false, 0, false);
        ASSERT_GT(with.width, 0u);
        EXPECT_TRUE(with.bytes == without.bytes);
    }
    const testutil::Pixels reduced = shot(false, true, 40, false);
    const testutil::Pixels full = shot(false, true, 40, true);
    const testutil::Pixels none = shot(false, true, 0, false);
    ASSERT_GT(reduced.width, 0u);
    const ReferenceDistance d = distanceBetween(reduced, full);
    for (int c = 0; c < 3; ++c) EXPECT_LT(d.mean[c], 1.0) << "channel " << c;
    EXPECT_EQ(d.offTiles, 0) << "worst tile channel off by " << d.worstTile;
    EXPECT_GT(distanceBetween(none, full).offTiles, 20);
}

// How far each 16 x 16 tile of one frame is from the same tile of another: the largest difference
// of its channel means.
std::vector<double> tileDifferences(const testutil::Pixels& shot, const testutil::Pixels& other) {
    const auto a = tileMeans(shot), b = tileMeans(other);
    std::vector<double> off(a.size());
    for (size_t t = 0; t < a.size() && t < b.size(); ++t)
        for (int c = 0; c < 3; ++c) off[t] = std::max(off[t], std::abs(a[t][c] - b[t][c]));
    return off;
}

// Water seen through the glass wall bends: the frame drawn with the blocks' refraction maps (water
// 1.33, glass 1.5) against the frame without refraction, in which the display's second level,
// switched on, gives every visible voxel the index of empty space (26, 1.02), so that no ray bends.
// The two differ only in the indices: over a third of the tiles inside the wall's near face (the
// water and shore seen through the glass; deep water is dark either way) differ, and over a quarter
// of the whole frame.
TEST_F(ReferenceViewTest, WaterSeenThroughGlassIsBentComparedWithNoRefraction) {
    const testutil::Pixels bent = shoot();
    platform::setMillisSource(nullptr);
    const testutil::Pixels straight = shoot([&] {
        WorldGraphics* graphics = display().getGraphics();
        ASSERT_NE(graphics, nullptr);
        graphics->displayValues.switch2 = true;
        graphics->displayValues.level2 = 26;
    });
    platform::setMillisSource(nullptr);
    ASSERT_GT(bent.width, 0u);
    ASSERT_GT(straight.width, 0u);
    ASSERT_EQ(bent.width, straight.width);

    // The wall's near face (y = 59, x 132 to 141, z -2 to 6) on the screen; every corner is in front.
    const FrameUniforms& u = display().getFrameDrawer()->getUniforms();
    const auto eyePos = survivor->getEyePos();
    const glm::vec3 eye(float(static_cast<double>(eyePos.x)), float(static_cast<double>(eyePos.y)),
                        float(static_cast<double>(eyePos.z)));
    std::vector<glm::vec2> face;
    for (glm::vec2 corner : {glm::vec2(132, -2), glm::vec2(141, -2), glm::vec2(141, 6), glm::vec2(132, 6)}) {
        const glm::vec4 clip = u.projection * u.view * glm::vec4(glm::vec3(corner.x, 59.0f, corner.y) - eye, 1.0f);
        ASSERT_GT(clip.w, 0.0f) << "a corner of the wall is behind the eye";
        face.emplace_back((clip.x / clip.w + 1.0f) * 0.5f * float(bent.width),
                          (clip.y / clip.w + 1.0f) * 0.5f * float(bent.height));
    }
    auto onFace = [&](glm::vec2 p) { // inside the convex quad: on the same side of all four edges
        int sides = 0;
        for (size_t i = 0; i < face.size(); ++i) {
            const glm::vec2 a = face[i], b = face[(i + 1) % face.size()];
            sides += (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) > 0.0f ? 1 : -1;
        }
        return std::abs(sides) == int(face.size());
    };

    const std::vector<double> off = tileDifferences(bent, straight);
    const uint32_t tilesAcross = (bent.width + 15) / 16;
    int throughGlass = 0, bentThroughGlass = 0, bentTiles = 0;
    for (size_t t = 0; t < off.size(); ++t) {
        const glm::vec2 centre(float(t % tilesAcross) * 16.0f + 8.0f, float(t / tilesAcross) * 16.0f + 8.0f);
        const bool changed = off[t] > 4.0;
        bentTiles += changed ? 1 : 0;
        if (!onFace(centre)) continue;
        ++throughGlass;
        bentThroughGlass += changed ? 1 : 0;
    }
    EXPECT_GT(throughGlass, int(off.size()) / 4) << "too little of the wall in view to tell";
    EXPECT_GT(bentThroughGlass * 3, throughGlass) << bentThroughGlass << " of " << throughGlass << " tiles bent";
    EXPECT_GT(bentTiles * 4, int(off.size())) << bentTiles << " of " << off.size() << " tiles bent";
}

bool isWall(const Rgb& c) { // grey, unlike sky, ground and the dark
    return std::min({c[0], c[1], c[2]}) > 40 && std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}) < 30;
}
int wallPixels(const testutil::Pixels& shot) {
    int count = 0;
    for (uint32_t y = 0; y < shot.height; ++y)
        for (uint32_t x = 0; x < shot.width; ++x) count += isWall(pixel(shot, x, y)) ? 1 : 0;
    return count;
}
// The frame with empty space skipping draws the blocks (at least `fewest` grey pixels of them) and
// the picture of the frame without it.
void expectSkippingDrawsAsFromCamera(const testutil::Pixels& skipping, const testutil::Pixels& fromCamera, int fewest) {
    ASSERT_GT(fromCamera.width, 0u);
    const int blockPixels = wallPixels(fromCamera);
    EXPECT_GT(blockPixels, fewest) << "too few blocks in view to tell";
    EXPECT_NEAR(wallPixels(skipping), blockPixels, 4);
    const ReferenceDistance d = distanceBetween(skipping, fromCamera);
    for (int c = 0; c < 3; ++c) EXPECT_LT(d.mean[c], 1.0) << "channel " << c;
    EXPECT_EQ(d.offTiles, 0) << "worst tile channel off by " << d.worstTile;
}

// Single blocks floating all round the eye, 12 to 41 blocks away, each a few pixels wide: rays
// that start where the coarse pass finds the empty space before them ends meet every block, edges
// included, as rays from the camera do.
TEST_F(WorldDrawingTest, RaysStartingPastEmptySpaceMeetTheSmallFarBlocksRaysFromTheCameraMeet) {
    for (int i = 0; i < 48; ++i) {
        const double angle = i * 0.1308997; // 7.5 degrees
        const double distance = 12.0 + (i * 7) % 30;
        world->floating.push_back({8 + int(std::lround(std::cos(angle) * distance)),
                                   8 + int(std::lround(std::sin(angle) * distance)), 1 + i % 3});
    }
    settings.horizontalViewDistance = 3;
    window->setVisibleBox({-48, -48, -16, 64, 64, 16});
    ASSERT_TRUE(settle());
    ASSERT_TRUE(presentFrame());
    const testutil::Pixels fromCamera = shootSkipping(false);
    const testutil::Pixels skipping = shootSkipping(true);
    if (const char* out = std::getenv("KELMORVANE_FRAME_OUT"))
        Bitmap(glm::uvec2(skipping.width, skipping.height), skipping.bytes.data()).writeToPNG(out);
    expectSkippingDrawsAsFromCamera(skipping, fromCamera, 200);
}

// Thin pillars and single blocks up to four blocks over the ground, 12 to 30 blocks away all round,
// the camera pitched up a little: they stand just over the horizon, with sky right above and
// beside them and the content's top a few blocks over the eye. The sky the start pass finds is
// only where rays from the camera meet nothing: every block is drawn as they draw it, looking six
// ways round.
TEST_F(WorldDrawingTest, SkyFoundRightAboveThinFarBlocksLeavesEachBlockAsRaysFromTheCameraDrawIt) {
    for (int i = 0; i < 72; ++i) {
        const double angle = i * 0.0872665; // 5 degrees
        const double distance = 12.0 + (i * 7) % 19;
        const glm::ivec3 at{8 + int(std::lround(std::cos(angle) * distance)),
                            8 + int(std::lround(std::sin(angle) * distance)), 0};
        if (i % 2 == 0) {
            for (int z = 0; z <= 1 + i % 3; ++z) world->floating.push_back(at + glm::ivec3(0, 0, z));
        } else {
            world->floating.push_back(at + glm::ivec3(0, 0, 2 + i % 3));
        }
    }
    settings.horizontalViewDistance = 3;
    window->setVisibleBox({-48, -48, -16, 64, 64, 16});
    ASSERT_TRUE(settle());
    for (const float yaw : {0.0f, 1.05f, 2.1f, 3.15f, 4.2f, 5.25f}) {
        SCOPED_TRACE("yaw " + std::to_string(yaw));
        player->setYaw(yaw);
        player->setPitch(0.08f);
        if (player->getForwardVector().z < 0) player->setPitch(-0.08f);
        ASSERT_TRUE(presentFrame());
        const testutil::Pixels fromCamera = shootSkipping(false);
        const testutil::Pixels skipping = shootSkipping(true);
        if (const char* out = std::getenv("KELMORVANE_FRAME_OUT"))
            Bitmap(glm::uvec2(skipping.width, skipping.height), skipping.bytes.data())
                .writeToPNG(std::string(out) + "." + std::to_string(int(yaw * 10)) + ".png");
        expectSkippingDrawsAsFromCamera(skipping, fromCamera, 100);
    }
}

// A field of blocks standing on the ground round the eye, each with a corner to the ground on every
// side: ambient occlusion shared across each 2 x 2 quad of pixels, and across each eight lanes of a
// subgroup where the device offers it, keeps the picture of every pixel tracing all eight of its rays
// (within the bounds of the reference check), and without occlusion the picture changes far past
// those bounds.
TEST_F(WorldDrawingTest, TerrainBlocksDrawnAsQuadsGiveThePictureOfBlocksDrawnAsPoints) {
    for (int x = -20; x <= 20; x += 3)
        for (int y = -20; y <= 20; y += 3)
            if (std::abs(x) + std::abs(y) > 4) world->floating.push_back({8 + x, 8 + y, (x + y) % 2 == 0 ? 0 : 1});
    settings.horizontalViewDistance = 3;
    settings.ambientOcclusion = true;
    settings.shadows = true;
    // Blocks cut at the right and bottom edges (see ARenderSizeOfPartBlocksIsDrawnToItsRightAndBottomEdges).
    settings.framebufferResolution = 73;
    window->setVisibleBox({-48, -48, -16, 64, 64, 16});
    ASSERT_TRUE(settle());
    ASSERT_TRUE(presentFrame());
    WorldGraphics* graphics = display().getGraphics();
    ASSERT_NE(graphics, nullptr);
    if (!graphics->pointBlocks) GTEST_SKIP() << "the device draws no points of a block's size";
    const testutil::Pixels points = screenshot();
    ASSERT_GT(points.width, 0u);
    // A frame of another picture first: a pixel the quads leave out keeps it.
    world->setTimeOfDay(64800);
    ASSERT_GT(screenshot().width, 0u);
    world->setTimeOfDay(21600);
    graphics->pointBlocks = false;
    const testutil::Pixels quads = screenshot();
    EXPECT_FALSE(graphics->drawsPointBlocks());
    const ReferenceDistance d = distanceBetween(quads, points);
    for (int c = 0; c < 3; ++c) EXPECT_LT(d.mean[c], 0.25) << "channel " << c;
    EXPECT_EQ(d.offTiles, 0) << "worst tile channel off by " << d.worstTile;
}

TEST_F(WorldDrawingTest, SharedOcclusionKeepsThePictureOfFullRateOcclusion) {
    using Sharing = WorldGraphics::OcclusionSharing;
    for (int x = -20; x <= 20; x += 3)
        for (int y = -20; y <= 20; y += 3)
            if (std::abs(x) + std::abs(y) > 4) world->floating.push_back({8 + x, 8 + y, (x + y) % 2 == 0 ? 0 : 1});
    settings.horizontalViewDistance = 3;
    settings.ambientOcclusion = true;
    window->setVisibleBox({-48, -48, -16, 64, 64, 16});
    ASSERT_TRUE(settle());
    ASSERT_TRUE(presentFrame());
    WorldGraphics* graphics = display().getGraphics();
    ASSERT_NE(graphics, nullptr);
    const Sharing offered = graphics->occlusionSharing;
    auto shoot = [&](bool occlusion, Sharing sharing) {
        settings.ambientOcclusion = occlusion;
        graphics->occlusionSharing = sharing;
        return screenshot();
    };
    const testutil::Pixels fullRate = shoot(true, Sharing::none);
    ASSERT_GT(fullRate.width, 0u);
    for (Sharing sharing : {Sharing::quad, Sharing::lanes}) {
        if (sharing == Sharing::lanes && offered != Sharing::lanes) continue;
        const ReferenceDistance d = distanceBetween(shoot(true, sharing), fullRate);
        for (int c = 0; c < 3; ++c) EXPECT_LT(d.mean[c], 1.0) << "sharing " << int(sharing) << ", channel " << c;
        EXPECT_EQ(d.offTiles, 0) << "sharing " << int(sharing) << ": worst tile channel off by " << d.worstTile;
    }
    const ReferenceDistance without = distanceBetween(shoot(false, offered), fullRate);
    EXPECT_GT(without.offTiles, 10) << "worst tile channel off by " << without.worstTile;
}

// Facing a low sun, the god rays taken from the reduced-rate target give the picture of those
// taken wholly at the window's rate (within the bounds of the reference check), and there they change
// the picture far past those bounds.
TEST_F(ReferenceViewTest, ReducedRateGodRaysMatchFullRateOnesFacingTheSun) {
    struct Case {
        int samples;
        bool fullRate;
    };
    std::vector<testutil::Pixels> shots;
    for (const Case c : {Case{40, false}, Case{40, true}, Case{0, false}}) {
        shots.push_back(shoot([&] {
            faceTheLowSun();
            settings.godRaySamples = c.samples;
            WorldGraphics* graphics = display().getGraphics();
            ASSERT_NE(graphics, nullptr);
            graphics->fullRateGodRays = c.fullRate;
        }));
        platform::setMillisSource(nullptr);
        ASSERT_GT(shots.back().width, 0u);
    }
    const ReferenceDistance reduced = distanceBetween(shots[0], shots[1]);
    for (int c = 0; c < 3; ++c) EXPECT_LT(reduced.mean[c], 1.0) << "channel " << c;
    EXPECT_EQ(reduced.offTiles, 0) << "worst tile channel off by " << reduced.worstTile;
    const ReferenceDistance none = distanceBetween(shots[2], shots[1]);
    EXPECT_GT(none.offTiles, 20) << "worst tile channel off by " << none.worstTile;
}

} // namespace world_drawing_test
