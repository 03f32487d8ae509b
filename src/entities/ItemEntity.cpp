/*
 * Runs a dropped item stack: it is pulled toward nearby players, collected by them, and removed
 * when empty or too old. Each update offers the stack to players, then moves it by physics, then,
 * on a local world only, sends state and decides on despawning. onCollision sets the dirty flag
 * that update turns into at most one message. Other copies take the state in through onMessage and
 * run the same pull, but never collect.
 */
#include "entities/ItemEntity.h"

#include <chrono>
#include <cmath>

#include "World/World.h"
#include "core/Sound.h"
#include "entities/Player.h"
#include "items/ItemStore.h"
#include "serial/SerialGlm.h"

namespace itementity {

const char* const typeName = "main:itemEntity";

fixed3 zero() {
    return {fixed(), fixed(), fixed()};
}

int64_t steadyClock() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Shared by all item entities. A replacement must also count nanoseconds, because ages are
// compared with nanosecond limits.
int64_t (*clockSource)() = steadyClock;

// b - a in blocks, each axis across the wrap-around edge the short way.
glm::dvec3 offset(const fixed3& a, const fixed3& b) {
    // Subtract in fixed point, where the difference wraps; converted to double first, two
    // positions on either side of the edge would seem almost a world apart.
    return {static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y), static_cast<double>(b.z - a.z)};
}

} // namespace itementity

int64_t ItemEntity::now() {
    return itementity::clockSource();
}

void ItemEntity::setClockSource(int64_t (*source)()) {
    itementity::clockSource = source ? source : itementity::steadyClock;
}

// The form the registry's factory calls; a state record that reads then replaces the position and
// velocity given here.
ItemEntity::ItemEntity(World& world, std::string name, uint64_t id)
    : PhysicsEntity(world, std::move(name), id, {fixed(), fixed(), fixed(5.5)}, itementity::zero()),
      spawnTime(now()), sentPosition(itementity::zero()) {}

ItemEntity::ItemEntity(World& world, uint64_t id, fixed3 position, fixed3 velocity, const ItemStack& stack)
    : PhysicsEntity(world, itementity::typeName, id, position, velocity), stack(stack), spawnTime(now()),
      sentPosition(itementity::zero()) {}

ItemEntity::ItemEntity(World& world, uint64_t id, fixed3 position, glm::vec3 velocity, const ItemStack& stack)
    : ItemEntity(world, id, position, fixed3(fixed(velocity.x), fixed(velocity.y), fixed(velocity.z)), stack) {}

void ItemEntity::update() {
    // Despawned by somebody else during this step's pass: its stack is no
    // longer in the world and must not reach a player.
    if (!isAlive()) return;
    int64_t age = now() - spawnTime;
    bool taken = false;
    // offerTo does both the pulling and the collecting, so neither happens before the delay has
    // passed.
    if (age >= pickupDelayNanos)
        world.forEachPlayer([&](Player& player) {
            if (offerTo(player)) taken = true;
        });
    PhysicsEntity::update();
    if (!world.isLocal()) return;
    if (dirty) {
        dirty = false;
        // The first collision always sends. Later ones send only when the item has moved beyond
        // resendDistance from the last sent position, or when a player took something, so an item
        // resting on a block does not send every step.
        if (!sent) {
            sentPosition = position;
            sent = true;
            sendState();
        } else {
            glm::dvec3 moved = itementity::offset(sentPosition, position);
            if (glm::dot(moved, moved) > resendDistance * resendDistance) {
                sentPosition = position;
                sendState();
            } else if (taken) {
                sendState();
            }
        }
    } else if (taken) {
        sendState();
    }
    // An emptied stack is announced by this despawn alone, since sendState skips empty stacks.
    if (stack.isEmpty() || age >= lifetimeNanos) despawn();
}

bool ItemEntity::offerTo(Player& player) {
    if (stack.isEmpty()) return false;
    glm::dvec3 toPlayer = itementity::offset(position, player.getPosition());
    double d = std::sqrt(glm::dot(toPlayer, toPlayer));
    ItemStore& inventory = player.inventory();
    bool taken = false;
    if (world.isLocal() && d <= pickupDistance && inventory.canInsertStack(stack)) {
        // Called before the insertion, while the stack still holds everything that is about to
        // move.
        stack.onMovedBy(player);
        inventory.insertStack(stack);
        // What the store's rules refused stays here rather than being lost.
        taken = true;
        fixed3 at = player.getPosition();
        world.playSound(Sound::collect, cellOf(at), glm::vec3(0.0f));
    }
    // The stack is tested again because the insertion above may have emptied it, and d > 0 guards
    // the division below.
    if (!stack.isEmpty() && d <= pullDistance && d > 0 && inventory.canInsertStack(stack)) {
        // Scales the offset to length pullStep: for (3, 0, 4), d is 5 and the step is (0.6, 0,
        // 0.8) times pullStep.
        glm::dvec3 step = toPlayer * (pullStep / d);
        for (int a = 0; a < 3; ++a) position[a] = position[a] + fixed(step[a]);
    }
    return taken;
}

void ItemEntity::sendState() {
    if (stack.isEmpty()) return;
    std::vector<uint8_t> bytes;
    serializeState(bytes);
    sendMessage(bytes.data(), bytes.size());
}

void ItemEntity::onMessage(const void* data, uint64_t size) {
    deserializeState(static_cast<const uint8_t*>(data), size);
}

// State flows from host to clients only; onMessage would overwrite position, velocity and stack
// with whatever arrived.
bool ItemEntity::acceptsFromClient(const void*, uint64_t) const {
    return false;
}

bool ItemEntity::onCollision() {
    dirty = true;
    return false;
}

BoundingBox<fixed> ItemEntity::getBoundingBox(const fixed3& p) const {
    fixed half = fixed::fromRaw(halfSizeRaw);
    return {p.x - half, p.y - half, p.z - half, p.x + half, p.y + half, p.z + half};
}

// Six raw fixed-point values, position before velocity, then the stack. deserializeState relies on
// this exact order, and raw values keep the positions exact.
void ItemEntity::serializeState(std::vector<uint8_t>& out) const {
    for (const fixed3* v : {&position, &velocity})
        for (int a = 0; a < 3; ++a) serializeInto(out, static_cast<long long>((*v)[a].getRaw()));
    serializeInto(out, stack);
}

uint64_t ItemEntity::deserializeState(const uint8_t* data, uint64_t size) {
    // Position and velocity stay as read when the stack after them does not.
    long long raw[6];
    // Zero means the six values did not all read, and the entity is left unchanged.
    size_t used = deserialize(data, size, raw[0], raw[1], raw[2], raw[3], raw[4], raw[5]);
    if (!used) return 0;
    for (int a = 0; a < 3; ++a) {
        position[a] = fixed::fromRaw(raw[a]);
        velocity[a] = fixed::fromRaw(raw[3 + a]);
    }
    // Read into a temporary, so a record with a bad stack leaves the current one in place.
    ItemStack read;
    size_t stackUsed = deserialize(data + used, size - used, read);
    if (!stackUsed) return 0;
    stack = read;
    return used + stackUsed;
}
