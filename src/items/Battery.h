#pragma once
// Stores up to 5000 J per stack. Machines charge and drain it through their
// battery slots; in a chemical reactor's chamber it feeds the electric
// components and recharges from the structure's energy input.
//
// State: the stored joules as an int32, 0 to 5000; a decoded value outside
// that range fails the state.
#include <cstdint>
#include <string>

#include "items/IChemicalReactorComponent.h"
#include "items/IEnergyContainingItem.h"
#include "items/StatefulItem.h"

class IChemicalReactorAccess;

class Battery : public StatefulItem<int32_t>, public IEnergyContainingItem, public IChemicalReactorComponent {
public:
    static constexpr int32_t capacity = 5000;

    explicit Battery(std::string name);

    int32_t getEnergy(const ItemStack& stack) const { return state(stack); }

    // Amounts of 0 or less move nothing.
    int pullEnergy(ItemStack& stack, int amount) const override;
    int pushEnergy(ItemStack& stack, int amount) const override;

    std::string getDisplayName(const ItemStack& stack) const override;
    bool canMerge(const ItemStack& a, const ItemStack& b) const override;
    void onMovedBy(Player& player, const ItemStack& stack) const override;
    // The stack, then a full battery.
    void getCheatStacks(const ItemStack& base, std::vector<ItemStack>& out) const override;
    void draw(GraphicsContext& context, int x, int y, const ItemStack& stack) const override;
    void draw3D(GraphicsContext& context, WorldDisplay& display, const glm::vec3& position,
                const ItemStack& stack) const override;
    void drawFlat(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                  const ItemStack& stack) const override;

    void describeInChemicalReactor(const ItemStack& stack, std::ostream& text) const override;
    void updateChemicalReactor(ItemStack& stack, MChemicalReactor& reactor) const override;
    // Tops the battery up from the reactor's energy input.
    void updateIn(ItemStack& stack, IChemicalReactorAccess& reactor) const;

protected:
    bool acceptsState(const int32_t& energy) const override { return energy >= 0 && energy <= capacity; }
};
