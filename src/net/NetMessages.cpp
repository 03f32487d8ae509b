/*
 * Turns payload bytes into message values. Fixed layouts are checked by size and copied or indexed
 * directly; variable ones are decoded part by part, with a running offset that marks where the
 * next part starts. Trailing parts such as a chunk or call arguments are views, so the payload's
 * bytes must outlive them. A reader that returns false may already have filled some of its output.
 */
#include "net/NetMessages.h"

#include <cstring>

#include "serial/SerialContainers.h"
#include "serial/SerialGlm.h"

namespace NetMessages {

namespace {

// Reads one value at `used`, advancing it; false when it does not decode.
template<typename T>
bool netmsgTake(Bytes payload, size_t& used, T& value) {
    // The codec returns the bytes it consumed, 0 for failure, so a failed read leaves `used` where
    // it was.
    size_t n = SerialCodec<T>::decode(payload.data() + used, payload.size() - used, value);
    used += n;
    return n != 0;
}

Bytes netmsgRest(Bytes payload, size_t used) { return payload.subspan(used); }

} // namespace

ClientKeepAlive readClientKeepAlive(Bytes payload) {
    ClientKeepAlive out;
    if (!payload.empty()) out.typing = payload[0] != 0;
    return out;
}

std::vector<uint8_t> writeKeepAliveStatus(const KeepAliveStatus& status) {
    return serialize(status.timeOfDay, status.playerNames, status.typingNames, status.worldTime);
}

KeepAliveStatus readKeepAliveStatus(Bytes payload) {
    KeepAliveStatus out;
    size_t used = 0;
    // Each part only after the one before it; a failed part stays empty.
    if (!netmsgTake(payload, used, out.timeOfDay)) return out;
    if (!netmsgTake(payload, used, out.playerNames)) {
        // Drops whatever the failed decode left in the list, so a caller sees the full list or
        // none.
        out.playerNames.clear();
        return out;
    }
    if (!netmsgTake(payload, used, out.typingNames)) {
        out.typingNames.clear();
        return out;
    }
    // The result is ignored because a status that ends here still counts for its first three
    // parts.
    netmsgTake(payload, used, out.worldTime);
    return out;
}

VisibleChunkBox readVisibleChunkBox(Bytes payload) {
    VisibleChunkBox out;
    int32_t* fields[6] = {&out.min[0], &out.min[1], &out.min[2], &out.max[0], &out.max[1], &out.max[2]};
    // A coordinate is copied only when all 4 of its bytes are there: a 10-byte payload fills
    // min[0] and min[1], and its last 2 bytes are ignored.
    for (size_t k = 0; k < 6 && payload.size() >= 4 * (k + 1); ++k) std::memcpy(fields[k], payload.data() + 4 * k, 4);
    return out;
}

bool readChunkData(Bytes payload, ChunkData& out) {
    // Three offset bytes plus at least one byte of chunk, so `chunk` is never empty on success.
    if (payload.size() < 4) return false;
    std::memcpy(out.offset, payload.data(), 3);
    out.chunk = payload.subspan(3);
    return true;
}

std::string readText(Bytes payload) { return std::string(payload.begin(), payload.end()); }

bool readEntityMessage(Bytes payload, EntityMessage& out) {
    if (payload.size() < 8) return false;
    std::memcpy(&out.id, payload.data(), 8);
    out.body = payload.subspan(8);
    return true;
}

std::vector<Protocol::BlockUpdate> readBlockUpdates(Bytes payload) {
    // The division rounds down, which drops a partial record at the end and keeps the copy below
    // within the payload.
    std::vector<Protocol::BlockUpdate> out(payload.size() / sizeof(Protocol::BlockUpdate));
    if (!out.empty()) std::memcpy(static_cast<void*>(out.data()), payload.data(), out.size() * sizeof(Protocol::BlockUpdate));
    return out;
}

bool readCreateEntity(Bytes payload, CreateEntity& out) {
    size_t used = 0;
    if (!netmsgTake(payload, used, out.id) || !netmsgTake(payload, used, out.typeName)) return false;
    out.state = netmsgRest(payload, used);
    return true;
}

bool readDeleteEntity(Bytes payload, uint64_t& id) {
    // A longer payload is refused too, unlike in the readers that only set a minimum.
    if (payload.size() != 8) return false;
    std::memcpy(&id, payload.data(), 8);
    return true;
}

bool readChat(Bytes payload, Chat& out) {
    if (payload.size() < 4) return false;
    // Maps 0 to 255 back onto 0 to 1. The sender cuts off fractions, so 0.5 travels as 127 and
    // arrives as about 0.498.
    out.colour = glm::vec3(payload[0] / 255.0f, payload[1] / 255.0f, payload[2] / 255.0f);
    out.text.assign(payload.begin() + 3, payload.end());
    return true;
}

bool readPlaySound(Bytes payload, PlaySound& out) {
    size_t used = 0;
    // The && chain fixes the order: each part starts where the one before it ended, and the first
    // failure stops the rest.
    return netmsgTake(payload, used, out.soundName) && netmsgTake(payload, used, out.position) &&
           netmsgTake(payload, used, out.velocity);
}

bool readBeltViewUpdated(Bytes payload, uint64_t& beltId, BeltView& view) {
    size_t used = 0;
    if (!netmsgTake(payload, used, beltId) || !netmsgTake(payload, used, view)) return false;
    // The id sent ahead of the view wins over whatever decoding the view left there.
    view.belt.id = beltId;
    return true;
}

bool readBeltViewRemoved(Bytes payload, uint64_t& beltId) {
    size_t used = 0;
    return netmsgTake(payload, used, beltId);
}

bool readAttachController(Bytes payload, AttachController& out) {
    size_t used = 0;
    return netmsgTake(payload, used, out.channel) && netmsgTake(payload, used, out.stamp) &&
           netmsgTake(payload, used, out.controllerId);
}

bool readDetachController(Bytes payload, uint8_t& channel) {
    if (payload.empty()) return false;
    channel = payload[0];
    return true;
}

bool readRemoteCall(Bytes payload, RemoteCall& out) {
    size_t used = 0;
    // The fields must be read in the order they are sent. A payload of just these 12 bytes (1 + 1
    // + 2 + 8) succeeds with empty arguments.
    if (!netmsgTake(payload, used, out.channel) || !netmsgTake(payload, used, out.operation) ||
        !netmsgTake(payload, used, out.stamp) || !netmsgTake(payload, used, out.callId))
        return false;
    out.arguments = netmsgRest(payload, used);
    return true;
}

bool readRemoteReturn(Bytes payload, RemoteReturn& out) {
    size_t used = 0;
    if (!netmsgTake(payload, used, out.channel) || !netmsgTake(payload, used, out.stamp) ||
        !netmsgTake(payload, used, out.callId))
        return false;
    out.result = netmsgRest(payload, used);
    return true;
}

bool readGuiClosed(Bytes payload, uint16_t& stamp) {
    if (payload.size() != 2) return false;
    // Low byte first, whatever the machine's byte order: bytes 0x34, 0x12 give 0x1234.
    stamp = static_cast<uint16_t>(payload[0] | payload[1] << 8);
    return true;
}

bool readClientPrefs(Bytes payload, Protocol::ClientPrefs& out) {
    if (payload.size() != 2) return false;
    out.horizontalViewDistance = payload[0];
    out.verticalViewDistance = payload[1];
    return true;
}

} // namespace NetMessages
