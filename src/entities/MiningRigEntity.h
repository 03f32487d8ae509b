#pragma once
// The moving parts of a mining rig: on the host it follows its rig
// machine, tells clients the work area and the drill head's position, and
// ranks the head's chunk first among the chunks to load; it leaves the
// world when the rig goes. Clients draw its axles, joint, pipe and laser
// (collectDrawnCells says where).
//
// State: u8 bound; the work area as six i32 (min x, y, z, max x, y, z);
// the head as three i32. Messages: code 0 with the work area and head,
// code 1 with the head.
#include <cstdint>
#include <memory>
#include <glm/vec3.hpp>

#include "core/BoundingBox.h"
#include "core/cint.h"
#include "entities/Entity.h"
#include "entities/IChunkInterestedEntity.h"

class MMiningRig;

class MiningRigEntity : public Entity, public IChunkInterestedEntity {
public:
    enum class MessageType : uint8_t { Bind = 0, Head = 1 };
    // The local world registers it for chunk interest when it spawns it.
    static constexpr bool registersInterestOnSpawn = true;
    using Area = BoundingBox<cint<int>>;
    // A work area from a peer spanning more than this on an axis (or less
    // than nothing) is refused: a rig's area is 5 × 5 × 1.
    static constexpr int maxAreaSpan = 64;

    // The models a client draws, and where.
    enum class DrawnPart : uint8_t { AxelX, AxelY, Joint, Pipe, Laser };
    struct DrawnCell {
        DrawnPart part;
        BlockPosition cell;
        friend bool operator==(const DrawnCell& a, const DrawnCell& b) { return a.part == b.part && a.cell == b.cell; }
    };

    // On the host, for the rig at the position.
    MiningRigEntity(World& world, uint64_t id, const BlockPosition& rigPosition);
    // As a client's registry makes it: never binds by itself.
    MiningRigEntity(World& world, std::string typeName, uint64_t id);

    // Host: binds to the rig on the first step (a missing rig is a fatal
    // sanity stop), then follows its drill position; leaves with the rig.
    void update() override;
    void onMessage(const void* data, uint64_t size) override;
    // Only the host moves the head.
    bool acceptsFromClient(const void* data, uint64_t size) const override;
    void serializeState(std::vector<uint8_t>& out) const override;
    uint64_t deserializeState(const uint8_t* data, uint64_t size) override;
    // Nothing while unbound; else 0 for the head's chunk and 1 for others.
    bool registerInterests(std::vector<std::function<float(glm::ivec3)>>& out) override;

    bool isBound() const { return bound; }
    const Area& getWorkArea() const { return workArea; }
    const BlockPosition& getHead() const { return head; }

    // The chunk origin holding a cell.
    static BlockPosition chunkOf(const BlockPosition& cell);
    // What a viewer with the view box `view` sees of a rig: while the work
    // area and the view box overlap, an x axle at every x of the area but
    // the head's (on the head's row), a y axle likewise along y, and the
    // joint over the head, all at the area's lowest z; then, within the view
    // box, the laser just above the head and pipe up to below that z.
    static void collectDrawnCells(const Area& area, const BlockPosition& head, const Area& view,
                                  std::vector<DrawnCell>& out);
    // Whether an area is one a rig could have.
    static bool isPlausibleArea(const Area& area);

private:
    void sendBind();
    void sendHead();

    std::weak_ptr<MMiningRig> rig;
    BlockPosition rigPosition{0, 0, 0};
    bool bound = false;
    Area workArea{0, 0, 0, 0, 0, 0};
    BlockPosition head{0, 0, 0};
    bool interestChanged = false;
};
