#include "render/LightingStage.h"

#include "render/world/GPUMirroredArray.h"

LightingStage::Session::Session(std::shared_ptr<Vk::Device> device) {
    if (device) gpuLights = std::make_unique<GPUMirroredArray<LightSource>>(std::move(device));
}

LightingStage::Session::~Session() = default;

void LightingStage::Session::write(uint32_t slot, const LightSource& light) {
    lights[slot] = light;
    if (gpuLights) gpuLights->replace(slot, light);
}

uint32_t LightingStage::Session::add(const LightSource& light) {
    if (freeSlots.empty()) {
        const uint32_t slot = static_cast<uint32_t>(lights.size());
        lights.push_back(light);
        inUse.push_back(true);
        if (gpuLights) gpuLights->append(light);
        return slot;
    }
    const uint32_t slot = freeSlots.back();
    freeSlots.pop_back();
    inUse[slot] = true;
    write(slot, light);
    return slot;
}

void LightingStage::Session::set(uint32_t slot, const LightSource& light) {
    if (isInUse(slot)) write(slot, light);
}

void LightingStage::Session::release(uint32_t slot) {
    if (!isInUse(slot)) return;
    inUse[slot] = false;
    write(slot, LightSource());
    freeSlots.push_back(slot);
}

void LightingStage::Session::appendZeroRecords(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        lights.emplace_back();
        inUse.push_back(false);
        if (gpuLights) gpuLights->append(LightSource());
    }
}

LightingStage::LightingStage(std::shared_ptr<Session> session) : session(std::move(session)) {
    this->session->appendZeroRecords(zeroRecordsPerStage);
}
