#include "render/LightingStage.h"

uint32_t LightingStage::addLightSource(const LightSource& light) {
    uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(sources.size());
        sources.emplace_back();
    }
    sources[slot] = {light, true};
    return slot;
}

void LightingStage::setLightSource(uint32_t slot, const LightSource& light) {
    if (slot < sources.size() && sources[slot].inUse) sources[slot].light = light;
}

void LightingStage::releaseLightSource(uint32_t slot) {
    if (slot >= sources.size() || !sources[slot].inUse) return;
    sources[slot].inUse = false;
    freeSlots.push_back(slot);
}

const LightSource* LightingStage::getLightSource(uint32_t slot) const {
    if (slot >= sources.size() || !sources[slot].inUse) return nullptr;
    return &sources[slot].light;
}
