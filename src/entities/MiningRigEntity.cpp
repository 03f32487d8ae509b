/*
 * Binds the entity to its rig machine on a local world and copies the machine's drill position to
 * clients. The first update() looks the machine up, stores its work area and drill cell and sends
 * both; later updates send only the head, and only when it has moved. On any other world update()
 * does nothing, and onMessage() and deserializeState() fill the same fields from bytes. Writers
 * and readers must therefore keep one field order. collectDrawnCells() works from its arguments
 * alone, and registerInterests() hands out the head's chunk as the preferred one.
 */
#include "entities/MiningRigEntity.h"

#include "World/LocalWorld.h"
#include "core/Log.h"
#include "machines/MMiningRig.h"
#include "serial/SerialCodec.h"

namespace miningrigentity {

const char* const typeName = "main:miningRigEntity";

void putCell(std::vector<uint8_t>& out, const Entity::BlockPosition& p) {
    serializeInto(out, int32_t(p.x), int32_t(p.y), int32_t(p.z));
}

// Returns the bytes consumed, so the caller can step past them; on 0 the cell keeps its former
// value.
size_t readCell(const uint8_t* data, size_t size, Entity::BlockPosition& p) {
    int32_t x, y, z;
    size_t used = deserialize(data, size, x, y, z);
    if (used) p = {x, y, z};
    return used;
}

// A peer's area that no rig could have is not taken (0).
size_t readArea(const uint8_t* data, size_t size, MiningRigEntity::Area& area) {
    int32_t v[6];
    size_t used = deserialize(data, size, v[0], v[1], v[2], v[3], v[4], v[5]);
    if (!used) return 0;
    const MiningRigEntity::Area read{v[0], v[1], v[2], v[3], v[4], v[5]};
    // Checked before the assignment below, so a refused area leaves the caller's one untouched.
    if (!MiningRigEntity::isPlausibleArea(read)) {
        Log::warn("MiningRigEntity: refused a work area of more than " +
                  std::to_string(MiningRigEntity::maxAreaSpan) + " blocks along an axis");
        return 0;
    }
    area = read;
    return used;
}

// The wrapped distance from a to b, as far as it is not negative.
int64_t spanOf(cint<int> a, cint<int> b) {
    // From 3 to 8 gives 5 and from 8 to 3 gives -5, which isPlausibleArea refuses and the drawing
    // loops treat as empty.
    return static_cast<int64_t>(static_cast<int>(b - a));
}

void putArea(std::vector<uint8_t>& out, const MiningRigEntity::Area& a) {
    serializeInto(out, int32_t(a.minX), int32_t(a.minY), int32_t(a.minZ), int32_t(a.maxX), int32_t(a.maxY),
                  int32_t(a.maxZ));
}

} // namespace miningrigentity

MiningRigEntity::MiningRigEntity(World& world, uint64_t id, const BlockPosition& rigPosition)
    : Entity(world, miningrigentity::typeName, id), IChunkInterestedEntity(static_cast<Entity&>(*this)),
      rigPosition(rigPosition) {}

MiningRigEntity::MiningRigEntity(World& world, std::string name, uint64_t id)
    : Entity(world, std::move(name), id), IChunkInterestedEntity(static_cast<Entity&>(*this)) {}

Entity::BlockPosition MiningRigEntity::chunkOf(const BlockPosition& cell) {
    // Clearing the low four bits rounds down to a multiple of 16 on both sides of zero: 37 becomes
    // 32 and -1 becomes -16.
    return {int(cell.x) & ~15, int(cell.y) & ~15, int(cell.z) & ~15};
}

void MiningRigEntity::update() {
    auto* local = dynamic_cast<LocalWorld*>(&world);
    if (!local || !isAlive()) return;
    // The entity holds its machine weakly and so does not keep it alive; this pointer holds it for
    // the current step only.
    std::shared_ptr<MMiningRig> machine = rig.lock();
    if (!machine) {
        // Once bound, a machine that cannot be locked has been destroyed. It is not looked up
        // again, so a new rig at the same position is not adopted.
        if (bound) {
            despawn();
            return;
        }
        machine = std::dynamic_pointer_cast<MMiningRig>(local->getMachine(rigPosition));
        // The rig went in the step that made this head: nothing to follow.
        if (!machine) {
            Log::warn("MiningRigEntity: no mining rig machine at " + std::to_string(int(rigPosition.x)) + " " +
                      std::to_string(int(rigPosition.y)) + " " + std::to_string(int(rigPosition.z)) +
                      "; the drill head leaves");
            despawn();
            return;
        }
        rig = machine;
        bound = true;
        // The area is read only here, at binding, while the head is compared again on each step.
        workArea = machine->getDrillAreaBB();
        head = machine->getDrillPos();
        interestChanged = true;
        sendBind();
    }
    // A detached machine may still be owned elsewhere, so the weak pointer alone would not show
    // that the rig has gone.
    if (machine->isDetached()) {
        despawn();
        return;
    }
    BlockPosition drill = machine->getDrillPos();
    if (drill != head) {
        // Must run before head is overwritten. A drill going from z 16 to z 15 changes its chunk
        // origin from 16 to 0, while 15 to 14 changes nothing.
        if (chunkOf(drill) != chunkOf(head)) interestChanged = true;
        head = drill;
        sendHead();
    }
}

void MiningRigEntity::sendBind() {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(MessageType::Bind)};
    miningrigentity::putArea(bytes, workArea);
    miningrigentity::putCell(bytes, head);
    sendMessage(bytes.data(), bytes.size());
}

void MiningRigEntity::sendHead() {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(MessageType::Head)};
    miningrigentity::putCell(bytes, head);
    sendMessage(bytes.data(), bytes.size());
}

void MiningRigEntity::onMessage(const void* data, uint64_t size) {
    if (size < 1) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    switch (static_cast<MessageType>(bytes[0])) {
    case MessageType::Bind: {
        bound = true;
        size_t used = miningrigentity::readArea(bytes + 1, size - 1, workArea);
        // The head starts where the area ended, so it can be read only when the area's length is
        // known.
        if (used) miningrigentity::readCell(bytes + 1 + used, size - 1 - used, head);
        break;
    }
    case MessageType::Head: miningrigentity::readCell(bytes + 1, size - 1, head); break;
    default: break;
    }
}

bool MiningRigEntity::acceptsFromClient(const void*, uint64_t) const {
    return false;
}

void MiningRigEntity::serializeState(std::vector<uint8_t>& out) const {
    out.push_back(bound ? 1 : 0);
    miningrigentity::putArea(out, workArea);
    miningrigentity::putCell(out, head);
}

// Returns the bytes used, 1 + 24 + 12 = 37 for a full record, or 0 when the input is short or the
// area is refused.
uint64_t MiningRigEntity::deserializeState(const uint8_t* data, uint64_t size) {
    if (size < 1) return 0;
    bound = data[0] != 0;
    size_t area = miningrigentity::readArea(data + 1, size - 1, workArea);
    if (!area) return 0;
    size_t cell = miningrigentity::readCell(data + 1 + area, size - 1 - area, head);
    if (!cell) return 0;
    return 1 + area + cell;
}

bool MiningRigEntity::isPlausibleArea(const Area& area) {
    // A span of 0 passes, as does one of exactly maxAreaSpan; this also bounds the axle loops in
    // collectDrawnCells.
    for (int64_t span : {miningrigentity::spanOf(area.minX, area.maxX), miningrigentity::spanOf(area.minY, area.maxY),
                         miningrigentity::spanOf(area.minZ, area.maxZ)})
        if (span < 0 || span > maxAreaSpan) return false;
    return true;
}

void MiningRigEntity::collectDrawnCells(const Area& area, const BlockPosition& head, const Area& view,
                                        std::vector<DrawnCell>& out) {
    if (!isPlausibleArea(area)) return;
    if (area.overlaps(view)) {
        const int64_t spanX = miningrigentity::spanOf(area.minX, area.maxX);
        for (int64_t k = 0; k < spanX; ++k) {
            const cint<int> x = area.minX + static_cast<int>(k);
            // With x from 10 up to 15 and the head at 12, axles go to 10, 11, 13 and 14; the joint
            // takes the gap.
            if (x != head.x) out.push_back({DrawnPart::AxelX, {x, head.y, area.minZ}});
        }
        const int64_t spanY = miningrigentity::spanOf(area.minY, area.maxY);
        for (int64_t k = 0; k < spanY; ++k) {
            const cint<int> y = area.minY + static_cast<int>(k);
            if (y != head.y) out.push_back({DrawnPart::AxelY, {head.x, y, area.minZ}});
        }
        out.push_back({DrawnPart::Joint, {head.x, head.y, area.minZ}});
    }
    // Above the head, inside the view box (whose height bounds the count).
    const cint<int> above = head.z + 1;
    const cint<int> from = above < view.minZ ? view.minZ : above;
    const cint<int> to = area.minZ < view.maxZ ? area.minZ : view.maxZ;
    // This part does not depend on the area overlapping the view, as the head may hang far below
    // the area. With the head at z 5, the area's lowest z at 20 and a view from 0 to 10, it yields
    // a laser at 6 and pipes at 7, 8 and 9. A view starting at 8 shows no laser.
    const int64_t count = miningrigentity::spanOf(from, to);
    const int64_t viewHeight = miningrigentity::spanOf(view.minZ, view.maxZ);
    for (int64_t k = 0; k < count && k < viewHeight; ++k) {
        const cint<int> z = from + static_cast<int>(k);
        out.push_back({z == above ? DrawnPart::Laser : DrawnPart::Pipe, {head.x, head.y, z}});
    }
}

bool MiningRigEntity::registerInterests(std::vector<std::function<float(glm::ivec3)>>& out) {
    if (!bound) return false;
    glm::ivec3 headChunk(chunkOf(head));
    // The chunk is captured by value, so the function keeps ranking the old one after the head
    // moves on; interestChanged tells the caller to register again.
    out.push_back([headChunk](glm::ivec3 chunk) { return chunk == headChunk ? 0.0f : 1.0f; });
    bool changed = interestChanged;
    // Reading clears the flag, so each change is reported once. The early return above leaves it
    // set.
    interestChanged = false;
    return changed;
}
