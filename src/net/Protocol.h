#pragma once
// What both ends of a connection agree on: the greeting that opens it, the
// one-byte codes of the messages it carries after the login, and the fixed
// records some of those messages hold.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/Version.h"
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

// Payloads above this many bytes are offered compressed.
constexpr size_t compressionThreshold = 256;
// A frame: the type byte (bit 7: compressed), a u16 payload length, the payload.
constexpr size_t frameHeaderSize = 3;
constexpr uint8_t compressedFlag = 0x80;
// Block updates one message 6 carries: 3276 records of 20 bytes fit 65535.
constexpr size_t maxBlockUpdatesPerMessage = 3276;

enum class ClientGreetingCode : uint8_t { Ping = 0, Login = 1, Register = 2 };

enum class ServerGreetingCode : uint8_t {
    PingAnswer = 0,
    LoginProtocolError = 1,
    LoginAccepted = 2,
    IncompatibleVersion = 3,
    SessionRefused = 4,
    WrongCredentials = 5,
    Banned = 6,
    AwaitingApproval = 7,
    AccountCreated = 8,
    AccountRefused = 9,
    AlreadyLoggedIn = 10,
};

// The 8 bytes that open every connection in each direction: "KMRN", the
// sender's build version and a request or result code.
struct GreetingHeader {
    uint8_t magic[4] = {0, 0, 0, 0};
    uint8_t major = 255;
    uint8_t minor = 255;
    uint8_t patch = 255;
    uint8_t code = 0;

    GreetingHeader() = default;
    explicit GreetingHeader(uint8_t code, Version version = Version::ofThisBuild)
        : magic{'K', 'M', 'R', 'N'}, major(version.major), minor(version.minor), patch(version.patch), code(code) {}
    explicit GreetingHeader(ClientGreetingCode code) : GreetingHeader(static_cast<uint8_t>(code)) {}
    explicit GreetingHeader(ServerGreetingCode code) : GreetingHeader(static_cast<uint8_t>(code)) {}

    bool isValid() const { return std::memcmp(magic, "KMRN", 4) == 0; }
    Version getVersion() const { return {major, minor, patch}; }
};
static_assert(sizeof(GreetingHeader) == 8);

// One changed block, 20 bytes as sent: position, the world's numeric block
// id, meta, and three padding bytes the reader ignores.
struct BlockUpdate {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint32_t block = 0;
    uint8_t meta = 0;
    uint8_t padding[3] = {0, 0, 0};
};
static_assert(sizeof(BlockUpdate) == 20);

// The client's view distances in chunks, horizontal then vertical.
struct ClientPrefs {
    uint8_t horizontalViewDistance = 0;
    uint8_t verticalViewDistance = 0;
};
static_assert(sizeof(ClientPrefs) == 2);

} // namespace Protocol

template<>
struct SerialCodec<Protocol::GreetingHeader> : PlainSerialCodec<Protocol::GreetingHeader, 8> {};
template<>
struct SerialCodec<Protocol::BlockUpdate> : PlainSerialCodec<Protocol::BlockUpdate, 20> {};
template<>
struct SerialCodec<Protocol::ClientPrefs> : PlainSerialCodec<Protocol::ClientPrefs, 2> {};
