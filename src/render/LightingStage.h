#pragma once
// The light sources of the shown world, kept by slot in a session that every
// lighting stage of one in-game screen shares, so that slots handed out stay
// valid while stages come and go. Each stage adds 256 all-zero records that
// are never handed out (the pool is never empty); released slots hold an
// all-zero record and are reused last in, first out.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ILightingStage.h"

template<typename T>
class GPUMirroredArray;
namespace Vk {
class Device;
}

class LightingStage : public ILightingStage {
public:
    using LightSource = ::LightSource;
    static constexpr uint32_t zeroRecordsPerStage = 256;

    // The pool. With a device its records are mirrored on the GPU for the
    // lighting programs; without one (no window) it stays on the host.
    class Session {
    public:
        explicit Session(std::shared_ptr<Vk::Device> device);
        ~Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

        uint32_t add(const LightSource& light);
        // Slots outside the pool, the zero records and free slots are left alone.
        void set(uint32_t slot, const LightSource& light);
        void release(uint32_t slot);
        void appendZeroRecords(uint32_t count);

        uint64_t size() const { return lights.size(); }
        // Pool count minus free slots: the zero records count as active.
        uint64_t getActiveLights() const { return lights.size() - freeSlots.size(); }
        const LightSource& operator[](uint64_t slot) const { return lights[slot]; }
        bool isInUse(uint32_t slot) const { return slot < inUse.size() && inUse[slot]; }
        // The GPU mirror; null without a device.
        GPUMirroredArray<LightSource>* getGpuLights() { return gpuLights.get(); }

    private:
        void write(uint32_t slot, const LightSource& light);

        std::vector<LightSource> lights;
        std::vector<bool> inUse;
        std::vector<uint32_t> freeSlots;
        std::unique_ptr<GPUMirroredArray<LightSource>> gpuLights;
    };

    // Appends the stage's zero records to the session.
    explicit LightingStage(std::shared_ptr<Session> session);

    uint32_t addLightSource(const LightSource& light) override { return session->add(light); }
    void setLightSource(uint32_t slot, const LightSource& light) override { session->set(slot, light); }
    void releaseLightSource(uint32_t slot) override { session->release(slot); }
    uint64_t getActiveLights() const { return session->getActiveLights(); }

    // The source in a slot in use; null for a free, reserved or unknown slot.
    const LightSource* getLightSource(uint32_t slot) const {
        return session->isInUse(slot) ? &(*session)[slot] : nullptr;
    }
    Session& getSession() { return *session; }

private:
    std::shared_ptr<Session> session;
};
