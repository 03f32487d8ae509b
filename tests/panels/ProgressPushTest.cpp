// The progress a panel takes from its host's push, for the progress arrow
// that multiplies it by its length: the full total is kept, anything past it
// (up to the largest value the push carries) is taken as the total, and a
// negative count as none.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "controllers/ControllerChannel.h"
#include "entities/Player.h"
#include "machines/MMacerator.h"
#include "panels/EngineeringTableController.h"
#include "panels/GrindingBowlController.h"
#include "panels/ItemProcessorController.h"
#include "panels/PotController.h"
#include "panels/UraniumRefineryController.h"
#include "support/PanelWorld.h"

namespace progress_push_test {

struct Row {
    const char* panel;
    int64_t total;
    // Pushes the progress as the host's message would; the progress shown after it.
    std::function<void(Controller&, int64_t)> push;
    std::function<int64_t(Controller&)> shown;
    bool isSigned;
};

template <typename C>
C& as(Controller& c) {
    return dynamic_cast<C&>(c);
}

TEST(ProgressPushTest, AProgressPastTheTotalIsTakenAsTheTotal) {
    using Macerator = ItemProcessorController<MMacerator>;
    const Row rows[] = {
        {"main:ItemProcessorController:main:macerator", Macerator::progressTotal,
         [](Controller& c, int64_t v) {
             auto& p = as<Macerator>(c);
             p.pushState(static_cast<int32_t>(v), p.storedEnergy, p.triggerChannels);
         },
         [](Controller& c) -> int64_t { return as<Macerator>(c).progress; }, true},
        {"main:UraniumRefineryController", UraniumRefineryController::progressTotal,
         [](Controller& c, int64_t v) { as<UraniumRefineryController>(c).showState(0, 0, static_cast<int32_t>(v)); },
         [](Controller& c) -> int64_t { return as<UraniumRefineryController>(c).getProgress(); }, true},
        {"main:EngineeringTableController", EngineeringTableController::progressMaximum,
         [](Controller& c, int64_t v) {
             auto& p = as<EngineeringTableController>(c);
             p.pushState(p.storedEnergy, static_cast<int32_t>(v), p.switchedOn, p.inputStacks, p.outputStack,
                         p.recipeUpdateCounter, p.triggerChannels, p.inputItemChannels, p.inputRules);
         },
         [](Controller& c) -> int64_t { return as<EngineeringTableController>(c).progress; }, true},
        {"main:GrindingBowlController", GrindingBowlController::progressTotal,
         [](Controller& c, int64_t v) { as<GrindingBowlController>(c).showProgress(static_cast<uint32_t>(v)); },
         [](Controller& c) -> int64_t { return as<GrindingBowlController>(c).progress; }, false},
        {"main:StonePotController", 1800,
         [](Controller& c, int64_t v) { as<PotController>(c).showState(1000, static_cast<uint32_t>(v), 0, 0, false); },
         [](Controller& c) -> int64_t { return as<PotController>(c).getProgress(); }, false},
        {"main:IronPotController", 900,
         [](Controller& c, int64_t v) { as<PotController>(c).showState(1000, static_cast<uint32_t>(v), 0, 0, true); },
         [](Controller& c) -> int64_t { return as<PotController>(c).getProgress(); }, false},
    };
    testutil::PanelWorld scene;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.panel);
        Controller& panel = scene.player->getControllerChannel(0)->attach(row.panel, 1);
        const int64_t largest =
            row.isSigned ? std::numeric_limits<int32_t>::max() : std::numeric_limits<uint32_t>::max();
        const struct {
            int64_t pushed, shown;
        } cases[] = {
            {row.total, row.total},
            {row.total + 1, row.total},
            {largest, row.total},
            {0, 0},
        };
        for (const auto& c : cases) {
            row.push(panel, c.pushed);
            EXPECT_EQ(row.shown(panel), c.shown) << "pushed " << c.pushed;
        }
        if (row.isSigned) {
            row.push(panel, -1);
            EXPECT_EQ(row.shown(panel), 0) << "pushed -1";
        }
        scene.player->getControllerChannel(0)->detach();
    }
}

} // namespace progress_push_test
