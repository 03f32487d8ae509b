// The light an entity gives off in the shown world: added once, moved in
// place, and gone with the entity; nothing while no in-game screen shows.
#include <gtest/gtest.h>

#include <map>

#include "entities/Entity.h"
#include "support/EntityFixtures.h"
#include "support/LightingFixtures.h"

namespace {

using testutil::Lamp;

using FakeStage = testutil::FakeLightingStage;
using ShownStage = testutil::ShownLighting;

const LightSource red({1, 2, 3}, {1, 0, 0}, 4);
const LightSource blue({1, 2, 4}, {0, 0, 1}, 2);

TEST(EntityTest, LightFollowsTheEntityWhileTheWorldShows) {
    // Each step: whether the stage shows, then what the entity does, and the
    // lights the stage holds afterwards.
    enum Action { Set, Despawn };
    struct Step {
        bool showing;
        Action action;
        const LightSource* light;
        std::map<uint32_t, LightSource> expected;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        int added;
    } cases[] = {
        {"set, then set again", {{true, Set, &red, {{7, red}}}, {true, Set, &blue, {{7, blue}}}}, 1},
        {"not shown, then shown", {{false, Set, &red, {}}, {true, Set, &blue, {{7, blue}}}}, 1},
        {"despawned", {{true, Set, &red, {{7, red}}}, {true, Despawn, nullptr, {}}}, 1},
        {"despawned without a light", {{true, Despawn, nullptr, {}}}, 0},
        // The light stays where it is while another screen shows.
        {"despawned while hidden", {{true, Set, &red, {{7, red}}}, {false, Despawn, nullptr, {{7, red}}}}, 1},
        {"hidden between two sets", {{true, Set, &red, {{7, red}}}, {false, Set, &blue, {{7, red}}},
                                     {true, Set, &blue, {{7, blue}}}}, 1},
    };
    for (const auto& c : cases) {
        ShownStage scope;
        FakeStage stage;
        testutil::EntityWorld world;
        auto lamp = std::make_shared<Lamp>(world, world.allocEntityId());
        world.addEntity(lamp);
        for (size_t k = 0; k < c.steps.size(); ++k) {
            const Step& step = c.steps[k];
            testutil::shownLighting = step.showing ? &stage : nullptr;
            if (step.action == Set)
                lamp->setEntityLight(*step.light);
            else
                lamp->despawn();
            EXPECT_EQ(stage.lights, step.expected) << c.name << " step " << k;
        }
        EXPECT_EQ(stage.added, c.added) << c.name;
    }
}

TEST(EntityTest, NoLightWithoutAClient) {
    testutil::EntityWorld world;
    auto lamp = std::make_shared<Lamp>(world, world.allocEntityId());
    world.addEntity(lamp);
    lamp->setEntityLight(red);
    lamp->despawn();
    EXPECT_FALSE(lamp->isAlive());
}

} // namespace
