#pragma once
// Records with the field lists of later subsystems' records, so that the codec
// can be shown on real layouts before those subsystems exist.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "core/ValueCodecs.h"
#include "serial/NestedPayload.h"
#include "serial/SerialContainers.h"
#include "serial/SerialGlm.h"
#include "serial/SerialRecord.h"

#include <memory>
#include <vector>

namespace testrec {

using Bytes = std::vector<uint8_t>;

template<typename T>
Bytes encoded(const T& value) {
    Bytes out;
    SerialCodec<T>::encode(out, value);
    return out;
}

// Decodes from a buffer of exactly the given bytes, so that a read past the end
// is caught by AddressSanitizer.
template<typename T>
size_t decodeExactly(const Bytes& bytes, T& value) {
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
    // A loop, not memcpy: GCC 12 at -O1 warns falsely (array-bounds) on the empty case.
    for (size_t i = 0; i < bytes.size(); ++i)
        exact[i] = bytes[i];
    return SerialCodec<T>::decode(exact.get(), bytes.size(), value);
}

// glm vectors over cint have no default constructor (their components sit in
// unions), so records initialise them.
using BlockPos = glm::vec<3, cint<int>>;

// Four bytes in memory, one byte in the serial form.
enum class Channel : uint32_t {};
// Written in the four-byte form.
enum class MessageType : uint32_t { SlotUpdate = 2, Chat = 6, Achievement = 8, Stomach = 12 };
enum class Operator : uint8_t { Less, Equal, Greater };
// A mining rig's messages: one byte.
enum class RigMessage : uint8_t { Box, Position };

// 32 bytes held as they are (a session id).
struct SessionID {
    uint8_t bytes[32] = {};
};
// A permission set: one 64-bit word, bit n standing for permission n.
struct Permissions {
    uint64_t bits = 0;
};

// An item stack: an empty stack is one 00 byte (an empty name); otherwise the
// name, the count minus one and the item state bytes.
struct Stack {
    std::string item;
    uint8_t countMinusOne = 0;
    std::vector<uint8_t> state;
    bool operator==(const Stack&) const = default;
};

struct BeltElement {
    uint32_t position = 0;
    Stack stack;
    SERIAL_FIELDS(position, stack)
};

// The body of a remote call message.
struct CallBody {
    uint8_t channel = 0;
    uint8_t operation = 0;
    uint16_t stamp = 0;
    uint64_t callId = 0;
    NestedPayload arguments;
    SERIAL_FIELDS(channel, operation, stamp, callId, arguments)
};

struct PlayerMessage {
    MessageType type{};
    NestedPayload body;
    SERIAL_FIELDS(type, body)
};

// A voxel sprite in its file form: "VSP", 00, x, y, z as u32, then x*y*z
// voxels of four bytes. A size above 64 on any axis is not a sprite.
struct Sprite {
    uint32_t x = 0, y = 0, z = 0;
    std::vector<std::array<uint8_t, 4>> voxels;
};

struct MapPin {
    std::string name;
    glm::vec<2, cint<int>> position{0, 0};
    bool visible = false;
    RGBABytes color;
    std::array<uint8_t, 4> extra{};
    SERIAL_FIELDS(name, position, visible, color, extra)
};

struct Connection {
    uint64_t node = 0;
    uint32_t port = 0;
    SERIAL_FIELDS(node, port)
};

struct Port {
    glm::ivec3 position{0};
    Side side = Side::West;
    std::vector<Connection> connections;
    glm::ivec3 target{0};
    SERIAL_FIELDS(position, side, connections, target)
};

struct ScheduledSignal {
    BlockPos position{0, 0, 0};
    uint32_t signal = 0;
    SERIAL_FIELDS(position, signal)
};

struct Condition {
    Operator op{};
    int32_t value = 0;
    SERIAL_FIELDS(op, value)
};

struct InputRule {
    Channel channel{};
    bool enabled = false;
    std::string target;
    SERIAL_FIELDS(channel, enabled, target)
};

// A cell of a map tile.
struct MapCell {
    uint32_t color = 0;
    cint<int> height;
    SERIAL_FIELDS(color, height)
};

// A belt: the fields sit in a private section.
class Belt {
public:
    std::list<BeltElement>& elements() { return items; }

private:
    BlockPos origin{0, 0, 0};
    Side side = Side::West;
    bool reversed = false;
    uint32_t length = 0;
    uint32_t speed = 0;
    std::list<BeltElement> items;
    SERIAL_FIELDS(origin, side, reversed, length, speed, items)
};

} // namespace testrec

template<>
struct SerialCodec<testrec::Channel> : EnumSerialCodec<testrec::Channel, uint8_t> {};
template<>
struct SerialCodec<testrec::MessageType> : EnumSerialCodec<testrec::MessageType, uint32_t> {};
template<>
struct SerialCodec<testrec::Operator> : EnumSerialCodec<testrec::Operator, uint8_t> {};
template<>
struct SerialCodec<testrec::RigMessage> : EnumSerialCodec<testrec::RigMessage, uint8_t> {};
template<>
struct SerialCodec<testrec::SessionID> : PlainSerialCodec<testrec::SessionID, 32> {};
template<>
struct SerialCodec<testrec::Permissions> : PlainSerialCodec<testrec::Permissions, 8> {};

template<>
struct SerialCodec<testrec::Stack> {
    static void encode(std::vector<uint8_t>& out, const testrec::Stack& stack) {
        if (stack.item.empty())
            out.push_back(0);
        else
            serializeInto(out, stack.item, stack.countMinusOne, stack.state);
    }
    static size_t decode(const uint8_t* data, size_t length, testrec::Stack& stack) {
        if (length == 0)
            return 0;
        if (data[0] == 0) {
            stack = {};
            return 1;
        }
        return deserialize(data, length, stack.item, stack.countMinusOne, stack.state);
    }
};

template<>
struct SerialCodec<testrec::Sprite> {
    static constexpr size_t minSize = 16;
    static constexpr uint8_t magic[4] = {'V', 'S', 'P', 0};
    static constexpr uint32_t maxSize = 64;

    static void encode(std::vector<uint8_t>& out, const testrec::Sprite& sprite) {
        out.insert(out.end(), magic, magic + 4);
        serializeInto(out, sprite.x, sprite.y, sprite.z);
        for (const auto& voxel : sprite.voxels)
            out.insert(out.end(), voxel.begin(), voxel.end());
    }
    static size_t decode(const uint8_t* data, size_t length, testrec::Sprite& sprite) {
        if (length < 16 || std::memcmp(data, magic, 4) != 0)
            return 0;
        uint32_t x, y, z;
        deserialize(data + 4, 12, x, y, z);
        if (x > maxSize || y > maxSize || z > maxSize)
            return 0;
        size_t bytes = size_t{4} * x * y * z;
        if (length - 16 < bytes)
            return 0;
        sprite.x = x, sprite.y = y, sprite.z = z;
        sprite.voxels.resize(size_t{x} * y * z);
        if (bytes)
            std::memcpy(sprite.voxels.data(), data + 16, bytes);
        return 16 + bytes;
    }
};
