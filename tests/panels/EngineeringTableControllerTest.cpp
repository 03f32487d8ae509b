// The engineering table's panel on the host: the calls it refuses (a recipe
// no engineering table makes, another trigger, an input index past the
// recipe's, a counter of an older recipe) change nothing; one it takes
// lands on the table; and the panel closes when the table is broken,
// nothing reaching it in between.
#include <gtest/gtest.h>

#include "content/ItemRecipeRegistry.h"
#include "machines/MEngineeringTable.h"
#include "panels/EngineeringTableController.h"
#include "support/MachinePanelWorld.h"

namespace engineering_table_controller_test {

using C = DataLink::Channel;
using Trigger = MEngineeringTable::Trigger;

// A table at the origin with its panel open and a recipe of at least two inputs selected through
// that panel. The world is declared first and so destroyed last, after the table pointer is
// released.
struct TableScene {
    testutil::MachinePanelWorld w;
    std::shared_ptr<MEngineeringTable> table;
    EngineeringTableController* panel = nullptr;
    uint32_t recipeId = 0;

    TableScene() {
        w.world->put({0, 0, 0}, "main:engineeringTable");
        table = w.world->machineAt<MEngineeringTable>({0, 0, 0});
        // The last recipe that fits wins. If none does, the id stays 0, which the first test
        // asserts against. Two inputs are needed so that input index 1 exists for the call that is
        // accepted.
        for (ItemRecipe* recipe : itemRecipeRegistry.search(ItemRecipe::Level::EngineeringTable, ""))
            if (recipe->identity.inputs.size() >= 2) recipeId = recipe->identity.id;
        panel = w.rightClick<EngineeringTableController>({0, 0, 0});
        panel->selectRecipe(recipeId);
        // The step comes before any test call because the calls below read the update counter and
        // the input channels off the panel.
        w.stepPanel();
    }
};

TEST(EngineeringTableControllerTest, RefusedCallsChangeNothing) {
    const struct {
        const char* name;
        std::function<void(EngineeringTableController&)> call;
    } cases[] = {
        {"a recipe id with no recipe", [](auto& p) { p.selectRecipe(0xFFFFFFFFu); }},
        {"a trigger past the one", [](auto& p) { p.setTriggerChannel(static_cast<Trigger>(1), C::Channel1); }},
        {"a channel past the four", [](auto& p) { p.setTriggerChannel(Trigger::NotEnoughPower, static_cast<C>(4)); }},
        {"an input index past the recipe's",
         [](auto& p) { p.setInputItemChannel(static_cast<uint32_t>(p.recipeUpdateCounter), 6, C::Channel1); }},
        {"the input index equal to the input count",
         [](auto& p) {
             // The first index past the end: with 2 inputs the valid ones are 0 and 1, and 2 is
             // refused. The counter passed is the current one, so the index is the only reason to
             // refuse.
             p.setInputItemChannel(static_cast<uint32_t>(p.recipeUpdateCounter),
                                   static_cast<uint32_t>(p.inputItemChannels.size()), C::Channel1);
         }},
        {"the counter of an older recipe",
         [](auto& p) { p.setInputItemChannel(static_cast<uint32_t>(p.recipeUpdateCounter) - 1, 0, C::Channel1); }},
    };
    for (const auto& c : cases) {
        // A new scene for each case, so a call that wrongly got through cannot affect the cases
        // after it.
        TableScene scene;
        ASSERT_NE(scene.panel, nullptr);
        ASSERT_NE(scene.recipeId, 0u);
        const uint32_t counter = scene.table->getRecipeUpdateCounter();
        const Item* output = scene.table->getOutputStack().getItem();
        c.call(*scene.panel);
        EXPECT_EQ(scene.table->getRecipeUpdateCounter(), counter) << c.name;
        EXPECT_EQ(scene.table->getOutputStack().getItem(), output) << c.name;
        EXPECT_EQ(scene.table->getTriggerOutputChannel(Trigger::NotEnoughPower), std::nullopt) << c.name;
        // Goes beyond the recipe's own inputs, so a channel stored under the refused index 6 would
        // be found too.
        for (size_t k = 0; k < 8; ++k) EXPECT_EQ(scene.table->getInputItemOutputChannel(k), std::nullopt) << c.name;
    }
    // Taken: the input channel of the recipe the panel shows.
    TableScene scene;
    // The counterpart to the refusals: with the current counter and an existing index the same
    // call goes through, so the cases above do not pass merely because every call is ignored.
    scene.panel->setInputItemChannel(static_cast<uint32_t>(scene.panel->recipeUpdateCounter), 1, C::Channel3);
    EXPECT_EQ(scene.table->getInputItemOutputChannel(1), C::Channel3);
}

TEST(EngineeringTableControllerTest, ClosesWhenTheTableIsBrokenAndNothingReachesItMeanwhile) {
    TableScene scene;
    std::shared_ptr<MEngineeringTable> gone = scene.table;
    scene.w.world->put({0, 0, 0}, "main:air");
    ASSERT_TRUE(gone->isDetached());
    // Both calls are made after the break but before the next step, while the panel is still open.
    scene.panel->setSwitch(true);
    scene.panel->selectRecipe(scene.recipeId);
    EXPECT_FALSE(gone->isSwitchedOn());
    // The scene's own selection brought the counter to 1, so a second selection reaching the table
    // would show here.
    EXPECT_EQ(gone->getRecipeUpdateCounter(), 1u);
    scene.w.stepPanel();
    // The panel is asked for anew, since the scene's raw pointer must not be used once the step
    // has closed it.
    EXPECT_EQ(scene.w.panel(), nullptr);
}

} // namespace engineering_table_controller_test
