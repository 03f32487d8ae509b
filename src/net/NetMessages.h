#pragma once
// The readers of every message payload a connection carries after the login
// (the senders are Messenger's). Each reader applies the checks its message
// needs before anything acts on it and never reads past the payload; byte
// strings that run to the end of a payload are given as views into it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "World/BeltView.h"
#include "net/Protocol.h"

namespace NetMessages {

using Bytes = std::span<const uint8_t>;

// 0 from a client: empty leaves the typing flag as it is.
struct ClientKeepAlive {
    std::optional<bool> typing;
};
ClientKeepAlive readClientKeepAlive(Bytes payload);

// 0 from the server: the status. Each part is read only when the one before
// it was; what is missing keeps its zero value.
struct KeepAliveStatus {
    uint32_t timeOfDay = 0;
    std::vector<std::string> playerNames;
    std::vector<std::string> typingNames;
    int64_t worldTime = 0;
};
std::vector<uint8_t> writeKeepAliveStatus(const KeepAliveStatus& status);
KeepAliveStatus readKeepAliveStatus(Bytes payload);

// 1: six i32; coordinates missing from a short payload are 0.
struct VisibleChunkBox {
    int32_t min[3] = {0, 0, 0};
    int32_t max[3] = {0, 0, 0};
};
VisibleChunkBox readVisibleChunkBox(Bytes payload);

// 2: at least 4 bytes.
struct ChunkData {
    uint8_t offset[3] = {0, 0, 0};
    Bytes chunk;
};
bool readChunkData(Bytes payload, ChunkData& out);

// 3 and 13: the text, all of the payload.
std::string readText(Bytes payload);

// 5: at least 8 bytes; the body may be empty.
struct EntityMessage {
    uint64_t id = 0;
    Bytes body;
};
bool readEntityMessage(Bytes payload, EntityMessage& out);

// 6: whole records; a remainder shorter than a record is ignored.
std::vector<Protocol::BlockUpdate> readBlockUpdates(Bytes payload);

// 7: id, type name, state (possibly empty); false when it does not decode.
// (A client takes an empty payload for an unknown type before reading it.)
struct CreateEntity {
    uint64_t id = 0;
    std::string typeName;
    Bytes state;
};
bool readCreateEntity(Bytes payload, CreateEntity& out);

// 8: exactly 8 bytes.
bool readDeleteEntity(Bytes payload, uint64_t& id);

// 9: at least 4 bytes: three colour bytes, then the text.
struct Chat {
    glm::vec3 colour{0.0f};
    std::string text;
};
bool readChat(Bytes payload, Chat& out);

// 10.
struct PlaySound {
    std::string soundName;
    glm::ivec3 position{0};
    glm::vec3 velocity{0.0f};
};
bool readPlaySound(Bytes payload, PlaySound& out);

// 11: the belt id, then the belt view record.
bool readBeltViewUpdated(Bytes payload, uint64_t& beltId, BeltView& view);
// 12: the belt id.
bool readBeltViewRemoved(Bytes payload, uint64_t& beltId);

// 14: channel, stamp, controller id. The channel is not checked here.
struct AttachController {
    uint8_t channel = 0;
    uint16_t stamp = 0;
    std::string controllerId;
};
bool readAttachController(Bytes payload, AttachController& out);
// 15: the channel.
bool readDetachController(Bytes payload, uint8_t& channel);

// 16: channel, operation, stamp, call id (12 bytes), then the arguments.
struct RemoteCall {
    uint8_t channel = 0;
    uint8_t operation = 0;
    uint16_t stamp = 0;
    uint64_t callId = 0;
    Bytes arguments;
};
bool readRemoteCall(Bytes payload, RemoteCall& out);

// 17: channel, stamp, call id (11 bytes), then the result.
struct RemoteReturn {
    uint8_t channel = 0;
    uint16_t stamp = 0;
    uint64_t callId = 0;
    Bytes result;
};
bool readRemoteReturn(Bytes payload, RemoteReturn& out);

// 18: exactly 2 bytes.
bool readGuiClosed(Bytes payload, uint16_t& stamp);
// 19: exactly 2 bytes.
bool readClientPrefs(Bytes payload, Protocol::ClientPrefs& out);

// The highest controller channel id (channels 0 to 7).
constexpr uint8_t maxChannelId = 7;

} // namespace NetMessages
