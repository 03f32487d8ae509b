#pragma once
// A dropped item stack lying or flying in the world: thrown by a player,
// left by a broken block or machine. It falls and slides, is drawn toward
// players whose inventory can take it, is picked up whole by the first such
// player within reach, and leaves the world after five minutes.
#include <cstdint>

#include "entities/PhysicsEntity.h"
#include "items/ItemStack.h"

class Player;

class ItemEntity : public PhysicsEntity {
public:
    static constexpr long long halfSizeRaw = 1717986918;
    // Steady-clock nanoseconds before a new stack may be picked up, and
    // before it leaves the world.
    static constexpr int64_t pickupDelayNanos = 500'000'000;
    static constexpr int64_t lifetimeNanos = 300'000'000'000;
    // Reach of a pickup and of the pull toward a player, blocks; the pull's
    // move per step.
    static constexpr double pickupDistance = 2.0;
    static constexpr double pullDistance = 3.0;
    static constexpr double pullStep = 0.2;
    // A move farther than this from the position last sent is sent again.
    static constexpr double resendDistance = 0.08;

    // As the registry makes it: at (0, 0, 5.5), still, empty; the state
    // record it is given then sets all three.
    ItemEntity(World& world, std::string typeName, uint64_t id);
    ItemEntity(World& world, uint64_t id, fixed3 position, fixed3 velocity, const ItemStack& stack);
    // A velocity in floats, each times 2^32 truncated toward zero.
    ItemEntity(World& world, uint64_t id, fixed3 position, glm::vec3 velocity, const ItemStack& stack);

    // Pickups (after the first half second), physics, and on the host the
    // state sent to clients and the despawn when empty or expired.
    void update() override;
    // Every message is a full state record from the host.
    void onMessage(const void* data, uint64_t size) override;
    // Only the host says where a stack lies and what it holds.
    bool acceptsFromClient(const void* data, uint64_t size) const override;
    // Position, velocity and stack.
    void serializeState(std::vector<uint8_t>& out) const override;
    uint64_t deserializeState(const uint8_t* data, uint64_t size) override;
    BoundingBox<fixed> getBoundingBox(const fixed3& position) const override;
    // A blocked move asks for the position to be sent again.
    bool onCollision() override;
    void onEnteringUnloadedChunk() override {}
    glm::vec3 getFrictionCoefficients() const override { return {5.0f, 5.0f, 5.0f}; }

    const ItemStack& getStack() const { return stack; }

    // The steady clock in nanoseconds; tests put a clock of their own in its
    // place (nullptr restores the steady clock).
    static int64_t now();
    static void setClockSource(int64_t (*source)());

private:
    // One player's pickup and pull; whether the stack was taken.
    bool offerTo(Player& player);
    void sendState();

    ItemStack stack;
    int64_t spawnTime;
    fixed3 sentPosition;
    bool sent = false;
    bool dirty = false;
};
