#pragma once
// A lighting stage of the tests' own, and the client's answer to which stage
// the in-game screen shows, for the lights entities give off.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "core/ClientServices.h"
#include "core/ILightingStage.h"

namespace testutil {

// Holds its lights by slot, the first at slot 7; using a free slot fails the test.
class FakeLightingStage : public ILightingStage {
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

// The stage of the in-game screen when it shows (null: another screen shows).
inline FakeLightingStage* shownLighting = nullptr;

// While it lives the client answers shownLighting.
struct ShownLighting {
    ShownLighting() { clientServices.worldLighting = [] { return static_cast<ILightingStage*>(shownLighting); }; }
    ~ShownLighting() {
        clientServices.worldLighting = nullptr;
        shownLighting = nullptr;
    }
};

} // namespace testutil
