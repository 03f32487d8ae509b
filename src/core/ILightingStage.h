#pragma once
// The light sources the client's renderer draws, by slot. Shared code
// reaches the shown world's stage through clientServices.worldLighting.
#include <cstdint>

#include "core/LightSource.h"

class ILightingStage {
public:
    // A new light source in a free slot; answers the slot.
    virtual uint32_t addLightSource(const LightSource& light) = 0;
    // Replaces the source of a slot in use; a free slot is left alone.
    virtual void setLightSource(uint32_t slot, const LightSource& light) = 0;
    // Frees the slot for a later source; a free slot is left alone.
    virtual void releaseLightSource(uint32_t slot) = 0;

protected:
    ~ILightingStage() = default;
};
