#pragma once
// Portable fluid containers in two sizes (5000 and 20000 ml) and two tiers:
// a fluid goes only into a capsule whose tier is at least the fluid's
// capsule tier. Used on a fluid block a capsule scoops it up unit by unit;
// used directly it pours its fluid out; machines fill and empty it; worn,
// it hands its fluid to other equipment.
//
// State: the fluid's name (kept when the capsule is emptied) and the
// millilitres held, 0 to the capacity; a decoded amount outside that range
// fails the state.
#include <cstdint>
#include <string>

#include "items/IEquipment.h"
#include "items/IFluidContainingItem.h"
#include "items/StatefulItem.h"
#include "serial/SerialRecord.h"

enum class CapsuleSize : int32_t { Small = 0, Large = 1 };
enum class CapsuleTier : int32_t { Tin = 0, Lead = 1 };

struct CapsuleState {
    std::string fluid;
    int32_t amount = 0;
    bool operator==(const CapsuleState&) const = default;
    SERIAL_FIELDS(fluid, amount)
};

class Capsule : public StatefulItem<CapsuleState>, public IFluidContainingItem, public IEquipment {
public:
    Capsule(std::string name, CapsuleSize size, CapsuleTier tier, std::string icon);

    int getCapacity() const { return size == CapsuleSize::Large ? 20000 : 5000; }
    const std::string& getIcon() const { return icon; }

    std::string getDisplayName(const ItemStack& stack) const override;
    bool canMerge(const ItemStack& a, const ItemStack& b) const override;
    // Pours the capsule out onto the block across `face` when the actor uses
    // it directly, otherwise scoops from that block.
    void onUse(LocalWorld& world, IWorldActor& actor, ItemStack& stack, const glm::vec<3, cint<int>>& position,
               Side face) const override;
    void draw(GraphicsContext& context, int x, int y, const ItemStack& stack) const override;
    void draw3D(GraphicsContext& context, WorldDisplay& display, const glm::vec3& position,
                const ItemStack& stack) const override;
    void drawFlat(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                  const ItemStack& stack) const override;

    std::string getFluidName(const ItemStack& stack) const override { return state(stack).fluid; }
    int getFluidAmount(const ItemStack& stack) const override { return state(stack).amount; }
    int pullFluid(ItemStack& stack, const std::string& fluidName, int amount) const override;
    int pushFluid(ItemStack& stack, const std::string& fluidName, int amount) const override;

    int pullFluidForEquipment(ItemStack& stack, const std::string& fluidName, int amount) const override;
    std::string getEquipmentDesc() const override;

protected:
    bool acceptsState(const CapsuleState& held) const override {
        return held.amount >= 0 && held.amount <= getCapacity();
    }

private:
    bool canStoreFluid(const std::string& fluidName) const;
    void consumeFromBlock(LocalWorld& world, IWorldActor& actor, ItemStack& stack,
                          const glm::vec<3, cint<int>>& target) const;
    void spillOntoBlock(LocalWorld& world, ItemStack& stack, const glm::vec<3, cint<int>>& target) const;

    CapsuleSize size;
    CapsuleTier tier;
    std::string icon;
};
