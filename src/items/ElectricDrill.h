#pragma once
// Digs every block while it has charge, spending 1 J a block; machines
// charge it like a battery. Its power is half the block's hardness.
//
// State: the stored joules as an int32, 0 to 20000; a decoded value outside
// that range fails the state.
#include <cstdint>
#include <string>

#include "items/IEnergyContainingItem.h"
#include "items/ITool.h"
#include "items/StatefulItem.h"

class ElectricDrill : public StatefulItem<int32_t>, public IEnergyContainingItem, public ITool {
public:
    static constexpr int32_t capacity = 20000;

    explicit ElectricDrill(std::string name);

    int32_t getEnergy(const ItemStack& stack) const { return state(stack); }

    bool canDig(const ItemStack& stack, const Block& block) const override;
    float getPowerAgainst(const ItemStack& stack, const Block& block) const override;
    const Sound& getDigSoundFor(const ItemStack& stack, const Block& block) const override;
    // Breaks the block and spends 1 J; an empty drill spends nothing.
    void harvest(ItemStack& stack, LocalWorld& world, const glm::vec<3, cint<int>>& position) const override;

    // Amounts of 0 or less move nothing.
    int pullEnergy(ItemStack& stack, int amount) const override;
    int pushEnergy(ItemStack& stack, int amount) const override;

    std::string getDisplayName(const ItemStack& stack) const override;
    bool canMerge(const ItemStack& a, const ItemStack& b) const override;
    void onMovedBy(Player& player, const ItemStack& stack) const override;
    void getCheatStacks(const ItemStack& base, std::vector<ItemStack>& out) const override;
    void draw(GraphicsContext& context, int x, int y, const ItemStack& stack) const override;
    void draw3D(GraphicsContext& context, WorldDisplay& display, const glm::vec3& position,
                const ItemStack& stack) const override;
    void drawFlat(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                  const ItemStack& stack) const override;

protected:
    bool acceptsState(const int32_t& energy) const override { return energy >= 0 && energy <= capacity; }
};
