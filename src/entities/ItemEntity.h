#pragma once
// A dropped item stack lying or flying in the world. So far it falls and
// collides; picking up comes with the player's pick-up rules.
#include "entities/PhysicsEntity.h"
#include "items/ItemStack.h"

class ItemEntity : public PhysicsEntity {
public:
    static constexpr long long halfSizeRaw = 1717986918;

    // As the registry makes it: at (0, 0, 5.5), still, empty; the state
    // record it is given then sets all three.
    ItemEntity(World& world, std::string typeName, uint64_t id);
    ItemEntity(World& world, uint64_t id, fixed3 position, fixed3 velocity, const ItemStack& stack);

    void update() override { PhysicsEntity::update(); }
    void onMessage(const void*, uint64_t) override {}
    // Position, velocity and stack.
    void serializeState(std::vector<uint8_t>& out) const override;
    uint64_t deserializeState(const uint8_t* data, uint64_t size) override;
    BoundingBox<fixed> getBoundingBox(const fixed3& position) const override;
    glm::vec3 getFrictionCoefficients() const override { return {5.0f, 5.0f, 5.0f}; }

    const ItemStack& getStack() const { return stack; }

private:
    ItemStack stack;
};
