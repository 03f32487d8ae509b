#pragma once
// Base of everything in a world that moves and is not a block: the player,
// dropped item stacks, the mining rig's drill head. The host's copy and the
// copy on every client talk through byte messages that the world carries;
// in worlds without a peer an entity receives its own messages.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <glm/vec3.hpp>

#include "core/LightSource.h"
#include "core/cint.h"
#include "serial/SerialCodec.h"

class Block;
class World;

class Entity {
public:
    using BlockPosition = glm::vec<3, cint<int>>;

    Entity(World& world, std::string typeName, uint64_t id);
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
    virtual ~Entity();

    // One 16 ms step.
    virtual void update() = 0;
    // A message from the copy on the other end.
    virtual void onMessage(const void* data, uint64_t size) = 0;
    // Appends the state record, which is also what a client is sent when it
    // must create this entity.
    virtual void serializeState(std::vector<uint8_t>& out) const = 0;
    // Reads a state record: the bytes used, 0 when it does not read whole.
    virtual uint64_t deserializeState(const uint8_t* data, uint64_t size) = 0;
    // Whether placing the block at the position would hit this entity.
    virtual bool wouldCollideWith(Block& block, const BlockPosition& position);
    // Whether a host takes this message when a client sent it; codes only a
    // host sends are refused. Everything by default.
    virtual bool acceptsFromClient(const void* data, uint64_t size) const;

    // Client: the host deleted this copy, which leaves the world; a light it
    // owns goes out when the in-game screen shows.
    void onDeletedByHost();

    World& getWorld() const { return world; }
    const std::string& getTypeName() const { return typeName; }
    uint64_t getId() const { return id; }
    bool isAlive() const { return alive; }

protected:
    // To the world, which carries the bytes to the peer copy.
    void sendMessage(const void* data, uint64_t size);
    // A fixed-layout record as its bytes in memory.
    template <typename R>
    void sendPlainMessage(const R& record) {
        static_assert(std::is_trivially_copyable_v<R>);
        sendMessage(&record, sizeof(R));
    }
    // The type and then each value in the binary codec, as one message.
    template <typename Type, typename... Args>
    void sendSerialMessage(Type type, const Args&... args) {
        std::vector<uint8_t> bytes;
        SerialCodec<Type>::encode(bytes, type);
        (SerialCodec<Args>::encode(bytes, args), ...);
        sendMessage(bytes.data(), bytes.size());
    }
    // Leaves the world; only on a local world (elsewhere it stops the process).
    // A light it owns goes out when the in-game screen shows.
    void despawn();
    // Client: the light this entity gives off, while the in-game screen
    // shows; a later call moves or recolours the same light.
    void setEntityLight(const LightSource& light);

    World& world;

private:
    void putLightOut();

    std::string typeName;
    uint64_t id;
    bool alive = true;
    // Slot in the shown world's lighting stage.
    std::optional<uint32_t> light;
};
