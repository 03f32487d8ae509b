#pragma once
// Something that lives in a world beside the blocks, known by a 64-bit id;
// it steps with the world and takes messages addressed to it.
#include <cstdint>

class Entity {
public:
    explicit Entity(uint64_t id) : id(id) {}
    virtual ~Entity() = default;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    uint64_t getId() const { return id; }
    // One step of the world.
    virtual void update() {}
    // A message sent to this entity; the bytes are only valid for the call.
    virtual void onMessage(const void* data, uint64_t size) = 0;

private:
    uint64_t id;
};
