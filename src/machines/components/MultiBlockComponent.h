#pragma once
// The machine side of a multi-block structure: the positions of its
// elements, the connectors set on its casing faces, handles on every chunk
// of the structure, and a can-break rule that protects the elements while
// the machine stands.
//
// State: u32 connector count, each type (u8), dx, dy, dz (i8), side (i32);
// then u32 element count, each x, y, z (i32).
#include <cstdint>
#include <memory>
#include <vector>
#include <glm/vec3.hpp>

#include "World/ChunkHandle.h"
#include "core/Side.h"
#include "machines/Machine.h"
#include "serial/SerialRecord.h"

class ChunkMonitorComponent;
class DataLink;
class ElectricLink;
class FluidLink;

class MultiBlockComponent : public MachineComponent {
public:
    static const char* const tagName;
    static uint64_t compId;

    enum CasingConnectorType : uint8_t {
        None = 0,
        ElectricInput = 1,
        ElectricOutput = 2,
        Data = 3,
        FluidInput = 4,
        FluidOutput = 5,
    };
    struct CasingConnector {
        uint8_t type = 0;
        int8_t dx = 0, dy = 0, dz = 0;
        int32_t side = 0;
        SERIAL_FIELDS(type, dx, dy, dz, side)
        friend bool operator==(const CasingConnector&, const CasingConnector&) = default;
    };

    // The farthest an element lies from another on one axis, measured around
    // the wrap-around edge of the coordinates; farther ones in a stored
    // structure are damaged state.
    static constexpr int maxSpan = 64;

    explicit MultiBlockComponent(Machine& machine);
    ~MultiBlockComponent() override;

    // No test for duplicates.
    void onConnectorAdded(CasingConnectorType type, int8_t dx, int8_t dy, int8_t dz, Side side);
    // The first connector at the offset, if any.
    void onConnectorRemoved(int8_t dx, int8_t dy, int8_t dz);
    void addElement(const Machine::Position& position) { structElements.emplace_back(position.x, position.y, position.z); }
    const std::vector<CasingConnector>& getCasingConnectors() const { return casingConnectors; }
    const std::vector<glm::ivec3>& getStructElements() const { return structElements; }
    size_t getNumStructChunkHandles() const { return structChunkHandles.size(); }
    ChunkMonitorComponent& getChunkMonitor() const { return chunkMonitor; }
    // Whether the position is a recorded element of the structure (the
    // controller's own block is not one).
    bool containsElement(const Machine::Position& position) const;
    // Whether breaking the position is refused while the machine stands.
    bool protects(const Machine::Position& position) const;

    // The networks at the first connector of each kind; null without one.
    std::shared_ptr<ElectricLink> getEnergyInput();
    std::shared_ptr<FluidLink> getFluidInput();
    std::shared_ptr<DataLink> getDataLink();
    // False without a connector of the type; else the cell outside the first
    // one and that cell's face toward it.
    bool getCasingConnector(CasingConnectorType type, glm::ivec3& pos, Side& side) const;
    // A structure offset (x right, y into, z up) turned into a world offset
    // by the controller's orientation (meta bits 0-1).
    glm::ivec3 getCasingRelativePos(const glm::ivec3& relative);
    // Holds every chunk of the elements' bounding box, which may reach
    // across the wrap-around edge; the elements lie within maxSpan.
    void persistStructChunks();

    bool isReady() override;
    // Clears the anchors of every element.
    void onRemoving() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

private:
    const CasingConnector* findConnector(CasingConnectorType type) const;

    std::vector<CasingConnector> casingConnectors;
    std::vector<glm::ivec3> structElements;
    std::vector<ChunkHandle> structChunkHandles;
    ChunkMonitorComponent& chunkMonitor;
};
