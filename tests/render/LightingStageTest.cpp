// The light pool shared by the lighting stages of one screen: each stage adds
// zero records that are never handed out, released slots hold a zero record
// and are reused last in, first out, and slots not in use ignore updates.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "render/LightingStage.h"

namespace lighting_stage_test {

const LightingStage::LightSource a({0, 0, 0}, {1, 1, 1}, 1), b({5, 6, 7}, {1, 0.5f, 0}, 2),
    c({9, 9, 9}, {0, 0, 1}, 3);
constexpr uint32_t first = LightingStage::zeroRecordsPerStage;

TEST(LightingStageTest, SlotsAfterTheZeroRecordsAreReusedLastInFirstOut) {
    enum Op { Add, Set, Release };
    struct Step {
        Op op;
        uint32_t slot; // Set, Release; for Add the slot expected back
        const LightSource* light;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        // From slot `first` on: the source each holds (none: free).
        std::vector<std::optional<LightSource>> slots;
    } cases[] = {
        {"two adds", {{Add, first, &a}, {Add, first + 1, &b}}, {a, b}},
        {"update in place", {{Add, first, &a}, {Set, first, &c}}, {c}},
        {"released slot reused", {{Add, first, &a}, {Add, first + 1, &b}, {Release, first, nullptr}, {Add, first, &c}},
         {c, b}},
        {"two released come back in reverse order",
         {{Add, first, &a}, {Add, first + 1, &b}, {Release, first, nullptr}, {Release, first + 1, nullptr},
          {Add, first + 1, &c}, {Add, first, &a}},
         {a, c}},
        {"released slot stays free", {{Add, first, &a}, {Add, first + 1, &b}, {Release, first + 1, nullptr}},
         {a, std::nullopt}},
        {"set on a free slot", {{Add, first, &a}, {Release, first, nullptr}, {Set, first, &b}}, {std::nullopt}},
        {"released twice, reused once",
         {{Add, first, &a}, {Release, first, nullptr}, {Release, first, nullptr}, {Add, first, &b},
          {Add, first + 1, &c}},
         {b, c}},
        {"zero records and unknown slots are not anybody's",
         {{Set, 3, &a}, {Release, 7, nullptr}, {Release, 9999, nullptr}, {Set, 9999, &a}, {Add, first, &b}},
         {b}},
    };
    for (const auto& test : cases) {
        auto session = std::make_shared<LightingStage::Session>(nullptr);
        LightingStage stage(session);
        for (const Step& step : test.steps) {
            if (step.op == Add)
                EXPECT_EQ(stage.addLightSource(*step.light), step.slot) << test.name;
            else if (step.op == Set)
                stage.setLightSource(step.slot, *step.light);
            else
                stage.releaseLightSource(step.slot);
        }
        for (uint32_t slot = 0; slot < first; ++slot) {
            EXPECT_EQ(stage.getLightSource(slot), nullptr) << test.name;
            EXPECT_EQ((*session)[slot], LightSource()) << test.name << " zero record " << slot;
        }
        size_t freeCount = 0;
        for (uint32_t i = 0; i < test.slots.size(); ++i) {
            const uint32_t slot = first + i;
            const LightSource* held = stage.getLightSource(slot);
            ASSERT_EQ(held != nullptr, test.slots[i].has_value()) << test.name << " slot " << slot;
            // What the programs read: the light, or a zero record with reach 0.
            EXPECT_EQ((*session)[slot], test.slots[i].value_or(LightSource())) << test.name << " slot " << slot;
            if (!held) ++freeCount;
        }
        EXPECT_EQ(session->size(), first + test.slots.size()) << test.name;
        EXPECT_EQ(stage.getActiveLights(), session->size() - freeCount) << test.name;
    }
}

TEST(LightingStageTest, StagesOfOneScreenShareThePoolAndItsSlots) {
    auto session = std::make_shared<LightingStage::Session>(nullptr);
    auto one = std::make_unique<LightingStage>(session);
    const uint32_t slot = one->addLightSource(a);
    EXPECT_EQ(slot, first);
    LightingStage two(session);
    EXPECT_GE(two.getActiveLights(), 2u * first);
    EXPECT_EQ(two.getActiveLights(), 2u * first + 1);
    // A slot handed out through one stage stays valid when that stage goes.
    one.reset();
    ASSERT_NE(two.getLightSource(slot), nullptr);
    EXPECT_EQ(*two.getLightSource(slot), a);
    EXPECT_EQ(two.addLightSource(b), 2 * first + 1);
    two.releaseLightSource(slot);
    EXPECT_EQ(two.addLightSource(c), slot);
}

TEST(LightingStageTest, DispatchesCoverEveryInvocationWithinTheGroupLimit) {
    struct Case {
        uint64_t invocations;
        uint32_t limit;
        glm::uvec2 groups;
    };
    const Case cases[] = {
        {0, 65535, {0, 0}},
        {1, 65535, {1, 1}},
        {256, 65535, {1, 1}},
        {257, 65535, {2, 1}},
        {391680, 65535, {1530, 1}}, // the clusters of 1920 x 1080
        {uint64_t(65535) * 256, 65535, {65535, 1}},
        {uint64_t(65535) * 256 + 1, 65535, {65535, 2}},
        {uint64_t(1) << 40, 65535, {65535, 65535}}, // cut at what two dimensions hold
        {1000, 2, {2, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LightingStage::groupsFor(c.invocations, 256, c.limit), c.groups) << c.invocations << " / " << c.limit;
}

} // namespace lighting_stage_test
