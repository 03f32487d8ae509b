#pragma once
// The one-byte codes of the messages a connection carries after the login.
#include <cstddef>
#include <cstdint>

#include "serial/SerialCodec.h"

namespace Protocol {

// The most payload bytes one frame carries (its length field is a u16).
constexpr size_t maxPayloadLength = 65535;
// The longest user name: the login carries its length in one byte.
constexpr size_t maxUserNameLength = 255;

enum class MessageType : uint8_t {
    KeepAlive = 0,
    VisibleChunkBox = 1,
    ChunkData = 2,
    ProtocolError = 3,
    Logout = 4,
    EntityMessage = 5,
    BlockUpdates = 6,
    CreateEntity = 7,
    DeleteEntity = 8,
    Chat = 9,
    PlaySound = 10,
    BeltViewUpdated = 11,
    BeltViewRemoved = 12,
    KickedFromServer = 13,
    AttachController = 14,
    DetachController = 15,
    RemoteCall = 16,
    RemoteReturn = 17,
    GuiClosed = 18,
    SetClientPrefs = 19,
    RequestModPanel = 20,
};

} // namespace Protocol
