#pragma once
// Worn, it gives upward thrust while it holds petrol, spending 1 ml a step,
// and refuels itself from the wearer's other equipment (fuel capsules).
//
// State: the fluid's name and the millilitres held, 0 to 10000 (written as
// a capsule's); a decoded amount outside that range fails the state.
#include <cstdint>
#include <string>

#include "items/IEquipment.h"
#include "items/IFluidContainingItem.h"
#include "items/StatefulItem.h"
#include "serial/SerialRecord.h"

struct JetpackState {
    std::string fluid;
    int32_t amount = 0;
    bool operator==(const JetpackState&) const = default;
    SERIAL_FIELDS(fluid, amount)
};

class Jetpack : public StatefulItem<JetpackState>, public IFluidContainingItem, public IEquipment {
public:
    static constexpr int32_t capacity = 10000;

    explicit Jetpack(std::string name);

    std::string getDisplayName(const ItemStack& stack) const override;
    bool canMerge(const ItemStack& a, const ItemStack& b) const override;
    void onEquippedBy(Player& player, const ItemStack& stack) const override;
    // The stack, then a jetpack full of petrol.
    void getCheatStacks(const ItemStack& base, std::vector<ItemStack>& out) const override;
    void draw(GraphicsContext& context, int x, int y, const ItemStack& stack) const override;
    void draw3D(GraphicsContext& context, WorldDisplay& display, const glm::vec3& position,
                const ItemStack& stack) const override;
    void drawFlat(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                  const ItemStack& stack) const override;

    std::string getFluidName(const ItemStack& stack) const override { return state(stack).fluid; }
    int getFluidAmount(const ItemStack& stack) const override { return state(stack).amount; }
    int pullFluid(ItemStack& stack, const std::string& fluidName, int amount) const override;
    int pushFluid(ItemStack& stack, const std::string& fluidName, int amount) const override;

    float getThrust(const ItemStack& stack) const override;
    // Whether it still thrusts, as a full or an empty tank of its fluid.
    ItemStack shownToOthers(const ItemStack& stack) const override;
    float generateThrust(ItemStack& stack) const override;
    void onPlayerUpdating(Player& player, ItemStack& stack) const override;
    std::string getGadgetControllerID() const override;
    std::string getEquipmentDesc() const override;

protected:
    bool acceptsState(const JetpackState& held) const override {
        return held.amount >= 0 && held.amount <= capacity;
    }
};
