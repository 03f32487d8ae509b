// The fluid table: every fluid with its display name, texture, friction,
// the container tiers that may hold it, its sounds, map colour and flow
// rate; unknown names find nothing and change nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/Fluid.h"
#include "content/FluidRegistry.h"
#include "core/Sound.h"

namespace fluid_registry_test {

// The registry is global. Clearing it first keeps fluids left by another suite out of the count of
// five, and clearing it afterwards leaves nothing behind for the next one.
class FluidRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        fluidRegistry.shutdown();
        fluidRegistry.registerAllFluids();
    }
    void TearDown() override { fluidRegistry.shutdown(); }
};

TEST_F(FluidRegistryTest, TheTable) {
    const glm::vec4 defaultMapColor(1, 0, 1, 1);
    const struct {
        const char* name;
        const char* displayName;
        const char* texture;
        float friction;
        int barrelTier;
        int capsuleTier;
        // Sounds are compared by address, so a fluid must refer to the very Sound object, and a
        // silent one to Sound::NONE itself.
        const Sound* enter;
        const Sound* leave;
        glm::vec4 mapColor;
        int flowRate;
    } cases[] = {
        {"main:water", "Water", "fluid/water", 0.012f, 0, 0, &Sound::waterIn, &Sound::waterOut, {0, 0.5f, 1, 1}, 16},
        {"main:oil", "Crude Oil", "fluid/oil", 0.02f, 1, 0, &Sound::oilIn, &Sound::oilOut, {0.1f, 0.1f, 0.1f, 1}, 4},
        {"main:petrol", "Petrol", "fluid/petrol", 0, 1, 0, &Sound::NONE, &Sound::NONE, defaultMapColor, 1},
        {"main:refu", "Refined Uranium", "fluid/refu", 0, 2, 1, &Sound::NONE, &Sound::NONE, defaultMapColor, 1},
        {"main:plutonium", "Plutonium", "fluid/plutonium", 0, 2, 1, &Sound::NONE, &Sound::NONE, defaultMapColor, 1},
    };
    for (const auto& c : cases) {
        const Fluid* fluid = fluidRegistry.getFluidByName(c.name);
        // A missing fluid has to stop the test here, since the lines below dereference the
        // pointer.
        ASSERT_NE(fluid, nullptr) << c.name;
        EXPECT_EQ(fluid->getName(), c.name);
        EXPECT_EQ(fluid->getDisplayName(), c.displayName) << c.name;
        EXPECT_EQ(fluid->getTexture(), c.texture) << c.name;
        EXPECT_FLOAT_EQ(fluid->getFriction(), c.friction) << c.name;
        EXPECT_EQ(fluid->getBarrelTier(), c.barrelTier) << c.name;
        EXPECT_EQ(fluid->getCapsuleTier(), static_cast<uint32_t>(c.capsuleTier)) << c.name;
        EXPECT_EQ(&fluid->getEnterSound(), c.enter) << c.name;
        EXPECT_EQ(&fluid->getLeaveSound(), c.leave) << c.name;
        EXPECT_EQ(fluid->getMapColor(), c.mapColor) << c.name;
        EXPECT_EQ(fluid->getFlowRate(), c.flowRate) << c.name;
    }
    std::set<std::string> walked;
    fluidRegistry.forEachFluid([&](Fluid* fluid) { walked.insert(fluid->getName()); });
    EXPECT_EQ(walked, (std::set<std::string>{"main:water", "main:oil", "main:petrol", "main:refu", "main:plutonium"}));
    // The set above would hide a fluid visited twice; the total is checked separately for that
    // reason.
    EXPECT_EQ(fluidRegistry.getTotalFluids(), 5u);
}

TEST_F(FluidRegistryTest, UnknownNamesFindNothing) {
    // Lookup is exact: the empty name, an unregistered fluid, a missing prefix, a trailing space
    // and a different case must all miss.
    for (const char* name : {"", "main:lava", "water", "main:water ", "MAIN:WATER"})
        EXPECT_EQ(fluidRegistry.getFluidByName(name), nullptr) << name;
    // A lookup that inserted an entry for a missing key, as operator[] of a std::map does, would
    // raise this count.
    EXPECT_EQ(fluidRegistry.getTotalFluids(), 5u);
}

} // namespace fluid_registry_test
