#pragma once
// The light sources of the shown world, kept by slot in a session that every
// lighting stage of one in-game screen shares, so that slots handed out stay
// valid while stages come and go. Each stage adds 256 all-zero records that
// are never handed out (the pool is never empty); released slots hold an
// all-zero record and are reused last in, first out.
//
// A frame drawer's stage lights the picture in five compute passes over
// tiles of 16 x 16 pixels, each split into 48 depth slices (clusters): the
// farthest surface of each tile, an emptied cluster grid, each light's
// screen-space scope, per-cluster light lists, and the light each surface
// pixel gets from the lights of its cluster.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "core/ILightingStage.h"
#include "render/world/PipelineStage.h"

template<typename T>
class GPUMirroredArray;
class FrameDrawer;
namespace Vk {
class Buffer;
class BufferView;
class CommandBuffer;
class DescriptorSet;
class Device;
} // namespace Vk

class LightingStage : public ILightingStage, public PipelineStage {
public:
    using LightSource = ::LightSource;
    static constexpr uint32_t zeroRecordsPerStage = 256;

    // The pool. With a device its records are mirrored on the GPU for the
    // lighting programs; without one (no window) it stays on the host.
    class Session {
    public:
        explicit Session(std::shared_ptr<Vk::Device> device);
        // On the graphics context's device; on the host only without one.
        Session();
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

        // The buffers of the passes, made on first use: the light lists of
        // the clusters once, and a scope record per light, grown to the
        // pool's capacity whenever the pool outgrows it (the old buffer is
        // held until the frames that use it are done).
        void checkScopeBuffer(uint64_t lightCount);
        uint64_t getScopeCapacity() const { return scopeCapacity; }
        const std::shared_ptr<Vk::Buffer>& getScopeBuffer() const { return scopeBuffer; }
        const std::shared_ptr<Vk::DescriptorSet>& getScopeSet() const { return scopeSet; }
        const std::shared_ptr<Vk::Buffer>& getClusterLightBuffer() const { return clusterLightBuffer; }
        const std::shared_ptr<Vk::DescriptorSet>& getClusterLightSet() const { return clusterLightSet; }
        // The same two buffers as texels for their readers: a scope as two
        // RGBA32UI texels, a list entry as one R32UI texel.
        const std::shared_ptr<Vk::DescriptorSet>& getScopeTexelSet() const { return scopeTexelSet; }
        const std::shared_ptr<Vk::DescriptorSet>& getClusterLightTexelSet() const { return clusterLightTexelSet; }

        static constexpr uint64_t clusterLightBytes = 256000000;

    private:
        void write(uint32_t slot, const LightSource& light);

        std::vector<LightSource> lights;
        std::vector<bool> inUse;
        std::vector<uint32_t> freeSlots;
        std::shared_ptr<Vk::Device> device;
        std::unique_ptr<GPUMirroredArray<LightSource>> gpuLights;
        std::shared_ptr<Vk::Buffer> scopeBuffer;
        std::shared_ptr<Vk::DescriptorSet> scopeSet;
        uint64_t scopeCapacity = 0;
        std::shared_ptr<Vk::Buffer> clusterLightBuffer;
        std::shared_ptr<Vk::DescriptorSet> clusterLightSet;
        std::shared_ptr<Vk::BufferView> scopeView, clusterLightView;
        std::shared_ptr<Vk::DescriptorSet> scopeTexelSet, clusterLightTexelSet;
    };

    // A handle on the pool that draws nothing (the screen's own, which
    // chunk windows and entities reach); appends the zero records.
    explicit LightingStage(std::shared_ptr<Session> session);
    // The stage of a frame drawer, "Lighting"; appends the zero records.
    LightingStage(FrameDrawer& drawer, std::shared_ptr<Vk::DescriptorSet> frameSet, std::shared_ptr<Session> session);
    ~LightingStage() override;

    void initFrame() override {}
    // The five passes into the frame's primary buffer, outside any render
    // pass: images A, B and the light image arrive as the terrain pass left
    // them and leave readable by the combine pass's fragments.
    void recordStageCommands(Vk::CommandBuffer& primary) override;

    // Groups of groupSize invocations for a count of invocations: along x up
    // to maxGroups, the rest spread over y (the programs read the index as
    // x + y × groups along x × groupSize).
    static glm::uvec2 groupsFor(uint64_t invocations, uint32_t groupSize, uint32_t maxGroups);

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
    FrameDrawer* drawer = nullptr;
    std::shared_ptr<Vk::DescriptorSet> frameSet;
    std::shared_ptr<Session> session;
};
