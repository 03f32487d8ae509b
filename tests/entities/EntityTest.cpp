// The light an entity gives off in the shown world: added once, moved in
// place, and gone with the entity; nothing while no in-game screen shows.
#include <gtest/gtest.h>

#include <map>

#include "core/ClientServices.h"
#include "core/ILightingStage.h"
#include "entities/Entity.h"
#include "support/EntityFixtures.h"

namespace {

using testutil::Lamp;

class FakeStage : public ILightingStage {
public:
    uint32_t addLightSource(const LightSource& light) override {
        lights[next] = light;
        ++added;
        return next++;
    }
    void setLightSource(uint32_t slot, const LightSource& light) override {
        ASSERT_TRUE(lights.count(slot)) << slot;
        lights[slot] = light;
    }
    void releaseLightSource(uint32_t slot) override {
        ASSERT_TRUE(lights.count(slot)) << slot;
        lights.erase(slot);
    }
    std::map<uint32_t, LightSource> lights;
    uint32_t next = 7;
    int added = 0;
};

// The stage of the in-game screen when it shows, as the client answers it.
FakeStage* shown = nullptr;

struct ShownStage {
    ShownStage() { clientServices.worldLighting = [] { return static_cast<ILightingStage*>(shown); }; }
    ~ShownStage() {
        clientServices.worldLighting = nullptr;
        shown = nullptr;
    }
};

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
            shown = step.showing ? &stage : nullptr;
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
