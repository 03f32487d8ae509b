#pragma once
// The light sources entities give off in the shown world, kept by slot. A
// released slot is reused by the next source added.
#include <cstdint>
#include <vector>

#include "core/ILightingStage.h"

class LightingStage : public ILightingStage {
public:
    using LightSource = ::LightSource;

    uint32_t addLightSource(const LightSource& light) override;
    void setLightSource(uint32_t slot, const LightSource& light) override;
    void releaseLightSource(uint32_t slot) override;

    // The source in a slot; null for a free or unknown slot.
    const LightSource* getLightSource(uint32_t slot) const;
    // Slots in use.
    size_t getNumLightSources() const { return sources.size() - freeSlots.size(); }

private:
    struct Slot {
        LightSource light;
        bool inUse = false;
    };

    std::vector<Slot> sources;
    std::vector<uint32_t> freeSlots;
};
