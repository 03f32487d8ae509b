// Entities reach the lighting stage of the in-game screen only while that
// screen is the current one.
#include <gtest/gtest.h>

#include "core/ClientServices.h"
#include "entities/Entity.h"
#include "render/world/ChunkWindow.h"
#include "screens/WorldDisplay.h"
#include "support/EntityFixtures.h"

namespace {

using testutil::Lamp;

class OtherScreen : public Display {
public:
    void draw(GraphicsContext&) override {}
    void update() override {}
};

class WorldDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        Display::navStack.clear();
        clientServices.worldLighting = &WorldDisplay::currentLighting;
    }
    void TearDown() override {
        Display::navStack.clear();
        clientServices.worldLighting = nullptr;
    }
};

TEST_F(WorldDisplayTest, LightsGoToTheShownWorldScreen) {
    auto world = std::make_shared<testutil::EntityWorld>();
    auto player = world->addPlayer();
    auto lamp = std::make_shared<Lamp>(*world, world->allocEntityId());
    world->addEntity(lamp);
    const LightSource light({4, 5, 6}, {1, 1, 0}, 2);

    EXPECT_EQ(WorldDisplay::currentLighting(), nullptr); // no screen at all
    Display::navPush<OtherScreen>();
    lamp->setEntityLight(light);
    EXPECT_EQ(WorldDisplay::currentLighting(), nullptr);

    Display::navPush<WorldDisplay>(world, player);
    auto& shown = static_cast<WorldDisplay&>(*Display::getCurrent());
    EXPECT_EQ(WorldDisplay::currentLighting(), &shown.getLightingStage());
    // The screen's window onto the world belongs to the world.
    ASSERT_NE(shown.getChunkWindow(), nullptr);
    EXPECT_EQ(world->getChunkWindow(), shown.getChunkWindow());
    lamp->setEntityLight(light);
    const uint32_t slot = LightingStage::zeroRecordsPerStage; // the first after the stage's zero records
    ASSERT_NE(shown.getLightingStage().getLightSource(slot), nullptr);
    EXPECT_EQ(*shown.getLightingStage().getLightSource(slot), light);

    // A screen over the world (a menu) hides it.
    Display::navPush<OtherScreen>();
    EXPECT_EQ(WorldDisplay::currentLighting(), nullptr);
    Display::navPop();

    lamp->despawn();
    EXPECT_EQ(shown.getLightingStage().getLightSource(slot), nullptr);
    EXPECT_EQ(shown.getLightingStage().getActiveLights(), LightingStage::zeroRecordsPerStage);
}

} // namespace
