// Light sources by slot: a released slot is reused, and a slot not in use
// ignores updates and releases.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "render/LightingStage.h"

namespace {

const LightingStage::LightSource a({0, 0, 0}, {1, 1, 1}, 1), b({5, 6, 7}, {1, 0.5f, 0}, 2),
    c({9, 9, 9}, {0, 0, 1}, 3);

TEST(LightingStageTest, SlotsAreReusedAndFreeSlotsIgnored) {
    enum Op { Add, Set, Release };
    struct Step {
        Op op;
        uint32_t slot; // Set, Release; for Add the slot expected back
        const LightSource* light;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        // The source each slot holds at the end (none: free).
        std::vector<std::optional<LightSource>> slots;
    } cases[] = {
        {"two adds", {{Add, 0, &a}, {Add, 1, &b}}, {a, b}},
        {"update in place", {{Add, 0, &a}, {Set, 0, &c}}, {c}},
        {"released slot reused", {{Add, 0, &a}, {Add, 1, &b}, {Release, 0, nullptr}, {Add, 0, &c}}, {c, b}},
        {"released slot stays free", {{Add, 0, &a}, {Add, 1, &b}, {Release, 1, nullptr}}, {a, std::nullopt}},
        {"set on a free slot", {{Add, 0, &a}, {Release, 0, nullptr}, {Set, 0, &b}}, {std::nullopt}},
        {"released twice, reused once",
         {{Add, 0, &a}, {Release, 0, nullptr}, {Release, 0, nullptr}, {Add, 0, &b}, {Add, 1, &c}},
         {b, c}},
        {"unknown slots", {{Set, 3, &a}, {Release, 9, nullptr}, {Add, 0, &b}}, {b}},
    };
    for (const auto& test : cases) {
        LightingStage stage;
        for (const Step& step : test.steps) {
            if (step.op == Add)
                EXPECT_EQ(stage.addLightSource(*step.light), step.slot) << test.name;
            else if (step.op == Set)
                stage.setLightSource(step.slot, *step.light);
            else
                stage.releaseLightSource(step.slot);
        }
        size_t inUse = 0;
        for (uint32_t slot = 0; slot < test.slots.size(); ++slot) {
            const LightSource* held = stage.getLightSource(slot);
            ASSERT_EQ(held != nullptr, test.slots[slot].has_value()) << test.name << " slot " << slot;
            if (held) {
                EXPECT_EQ(*held, *test.slots[slot]) << test.name << " slot " << slot;
                ++inUse;
            }
        }
        EXPECT_EQ(stage.getNumLightSources(), inUse) << test.name;
        EXPECT_EQ(stage.getLightSource(uint32_t(test.slots.size())), nullptr) << test.name;
    }
}

} // namespace
