#pragma once
// The one-byte codes of the messages a connection carries after the login.
#include <cstdint>

#include "serial/SerialCodec.h"

namespace Protocol {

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
