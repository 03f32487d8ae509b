// The in-game screen on a real device (Xvfb, lavapipe, the validation layer
// on): its GPU objects outlive every frame that may still read them, its
// session objects live as long as the screen, and icon models as long as the
// process's shared objects.
#include <gtest/gtest.h>

#include <any>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Async.h"
#include "core/VoxelSprite.h"
#include "entities/Player.h"
#include "render/GraphicsContext.h"
#include "render/LightingStage.h"
#include "render/Material.h"
#include "render/vk/Buffer.h"
#include "render/vk/CommandBuffer.h"
#include "render/vk/Device.h"
#include "render/world/Model.h"
#include "render/world/PlayerLooks.h"
#include "screens/WorldDisplay.h"
#include "support/EntityFixtures.h"
#include "support/LogCapture.h"
#include "support/WorldgenFixtures.h"
#include "support/client/FrameFixture.h"
#include "support/client/WindowSystem.h"
#include "support/WorkerPool.h"

namespace world_display_window_test {

class WorldDisplayWindowTest : public testutil::FrameTest {
protected:
    void SetUp() override {
        testutil::startWorkerPool();
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        // The loading screen makes them before any model.
        WorldDisplay::initStaticObjects();
        world = std::make_shared<testutil::EntityWorld>();
        player = world->addPlayer();
        game = std::make_shared<WorldDisplay>(world, player);
    }
    void TearDown() override {
        beforeGui = nullptr;
        game.reset();
        player.reset();
        world.reset();
        if (context) context->getDevice()->waitIdle();
        WorldDisplay::releaseStaticObjects();
        FrameTest::TearDown();
    }

    testutil::ScopedBlockNames blocks{{}};
    std::shared_ptr<testutil::EntityWorld> world;
    std::shared_ptr<Player> player;
    std::shared_ptr<WorldDisplay> game;
};

// The screen goes while the GPU still runs a frame that writes a model of
// its own (a player's skin): the model's buffer is not freed under the frame
// (the software driver faults on one that is).
TEST_F(WorldDisplayWindowTest, TheScreenGoesOnlyOnceNoFrameReadsItsModels) {
    player->getSkin() = VoxelSprite(glm::ivec3(2, 2, 2));
    const Model* model = game->getPlayerLooks().lookOf(*player).skin.get();
    ASSERT_NE(model, nullptr);
    const Vk::Buffer& voxels = *model->getVoxelBuffer();
    // The frame writes the model's reserved word (the voxels' buffer takes transfers in).
    auto word = std::make_shared<Vk::Buffer>(context->getDevice(), 4, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                             Vk::Buffer::hostMemory);
    std::memset(word->hostdata(), 0, 4);
    keep.push_back(word);
    // Ahead of it, a copy long enough on the software device that the frame
    // is still running when the screen goes.
    const VkDeviceSize bulk = VkDeviceSize{256} << 20;
    auto from = std::make_shared<Vk::Buffer>(context->getDevice(), bulk, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                             VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    auto to = std::make_shared<Vk::Buffer>(context->getDevice(), bulk, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                           VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    keep.push_back(from);
    keep.push_back(to);
    bool recorded = false;
    beforeGui = [&](GraphicsContext& ctx) {
        if (recorded) return;
        recorded = true;
        for (int k = 0; k < 4; ++k) {
            ctx.cmdbuf().copyBuffer(*from, 0, *to, 0, bulk);
            ctx.cmdbuf().barrier(*to, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                                 VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT);
        }
        ctx.cmdbuf().copyBuffer(*word, 0, voxels, 12, 4);
    };
    ASSERT_TRUE(testutil::waitFor([&] { return context->drawFrame() && recorded; }));
    // Submitted, and not waited for.
    beforeGui = nullptr;
    game.reset();
    EXPECT_FALSE(log().find("VUID-vkDestroyBuffer") != std::string::npos) << log();
}

// An icon's slab model is made once per material for the life of the process: the next in-game screen
// (a new session) draws with the same model, another material has its own, and the models go with the
// screens' shared objects. Past maxMaterialModels icons none is made, and that is said once.
TEST_F(WorldDisplayWindowTest, AnIconsModelIsMadeOncePerMaterialForEveryScreenAndGoesWithTheSharedObjects) {
    Material::stick.setPixels(4, 4, std::vector<uint8_t>(4 * 4 * 4, 255));
    Material::chisel.setPixels(2, 3, std::vector<uint8_t>(2 * 3 * 4, 200));
    std::shared_ptr<Model> stick = game->getMaterialModel(Material::stick);
    ASSERT_NE(stick, nullptr);
    EXPECT_EQ(game->getMaterialModel(Material::stick), stick);
    const std::shared_ptr<Model> chisel = game->getMaterialModel(Material::chisel);
    ASSERT_NE(chisel, nullptr);
    EXPECT_NE(chisel, stick);

    std::weak_ptr<Model> kept = stick;
    stick.reset();
    game.reset();
    EXPECT_FALSE(kept.expired());
    game = std::make_shared<WorldDisplay>(world, player);
    EXPECT_EQ(game->getMaterialModel(Material::stick), kept.lock());
    EXPECT_EQ(game->getMaterialModel(Material::chisel), chisel);

    // Icons of their own up to the bound.
    testutil::LogCapture capture;
    std::vector<std::unique_ptr<Material>> icons;
    for (size_t i = 0; WorldDisplay::materialModels.size() < WorldDisplay::maxMaterialModels; ++i) {
        icons.push_back(std::make_unique<Material>(nullptr));
        icons.back()->setPixels(1, 1, {uint8_t(i), 20, 30, 255});
        ASSERT_NE(game->getMaterialModel(*icons.back()), nullptr) << i;
    }
    for (int i = 0; i < 2; ++i) {
        icons.push_back(std::make_unique<Material>(nullptr));
        icons.back()->setPixels(1, 1, {1, 2, 3, 255});
        EXPECT_EQ(game->getMaterialModel(*icons.back()), nullptr);
    }
    EXPECT_EQ(game->getMaterialModel(Material::stick), kept.lock());
    EXPECT_EQ(capture.with("icons are drawn as models").size(), 1u);

    game.reset();
    context->getDevice()->waitIdle();
    WorldDisplay::releaseStaticObjects();
    EXPECT_TRUE(kept.expired());
}

// One object per key for the screen's life, made on first use; another type
// under a key that holds one is refused. The lighting stages share the light
// session kept under its key.
TEST_F(WorldDisplayWindowTest, SessionObjectsLiveAsLongAsTheScreen) {
    struct Counter {
        int value = 0;
    };
    std::shared_ptr<Counter> first = game->getSessionObject<Counter>("/test/counter");
    ASSERT_NE(first, nullptr);
    first->value = 5;
    EXPECT_EQ(game->getSessionObject<Counter>("/test/counter"), first);
    EXPECT_NE(game->getSessionObject<Counter>("/test/other"), first);
    EXPECT_THROW(game->getSessionObject<std::string>("/test/counter"), std::bad_any_cast);
    EXPECT_EQ(game->getSessionObject<Counter>("/test/counter")->value, 5);

    std::shared_ptr<LightingStage::Session> lights =
        game->getSessionObject<LightingStage::Session>(WorldDisplay::lightSessionKey);
    EXPECT_EQ(game->getLightSession(), lights);
    EXPECT_EQ(&game->getLightingStage().getSession(), lights.get());
    // On the context's device: the lights are mirrored to the GPU.
    EXPECT_NE(lights->getGpuLights(), nullptr);

    // The objects go with the screen, not before.
    std::weak_ptr<Counter> kept = first;
    first.reset();
    EXPECT_FALSE(kept.expired());
    game.reset();
    EXPECT_TRUE(kept.expired());
}

} // namespace world_display_window_test
