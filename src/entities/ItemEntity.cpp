#include "entities/ItemEntity.h"

#include "serial/SerialGlm.h"

namespace {

const char* const itemEntityName = "main:itemEntity";

fixed3 zero() {
    return {fixed(), fixed(), fixed()};
}

} // namespace

ItemEntity::ItemEntity(World& world, std::string name, uint64_t id)
    : PhysicsEntity(world, std::move(name), id, {fixed(), fixed(), fixed(5.5)}, zero()) {}

ItemEntity::ItemEntity(World& world, uint64_t id, fixed3 position, fixed3 velocity, const ItemStack& stack)
    : PhysicsEntity(world, itemEntityName, id, position, velocity), stack(stack) {}

BoundingBox<fixed> ItemEntity::getBoundingBox(const fixed3& p) const {
    fixed half = fixed::fromRaw(halfSizeRaw);
    return {p.x - half, p.y - half, p.z - half, p.x + half, p.y + half, p.z + half};
}

void ItemEntity::serializeState(std::vector<uint8_t>& out) const {
    for (const fixed3* v : {&position, &velocity})
        for (int a = 0; a < 3; ++a) serializeInto(out, static_cast<long long>((*v)[a].getRaw()));
    serializeInto(out, stack);
}

uint64_t ItemEntity::deserializeState(const uint8_t* data, uint64_t size) {
    long long raw[6];
    ItemStack read;
    size_t used = deserialize(data, size, raw[0], raw[1], raw[2], raw[3], raw[4], raw[5], read);
    if (!used) return 0;
    for (int a = 0; a < 3; ++a) {
        position[a] = fixed::fromRaw(raw[a]);
        velocity[a] = fixed::fromRaw(raw[3 + a]);
    }
    stack = read;
    return used;
}
