#pragma once
// A nuclear reactor fuel cell: each step it burns one unit of its fuel
// fluid, produces energy and heats its cell. It counts the steps it spends
// overheated and makes the reactor explode when the count reaches its limit.
//
// State: the overheated steps as a uint32, 0 to the limit; a decoded count
// above it fails the state.
#include <cstdint>
#include <string>

#include "items/INuclearReactorComponent.h"
#include "items/StatefulItem.h"

class INuclearReactorAccess;

class FissionCell : public StatefulItem<uint32_t>, public INuclearReactorComponent {
public:
    FissionCell(std::string name, std::string displayName, std::string icon, std::string fuel, int32_t energyPerTick,
                int32_t maxOverheats);

    uint32_t getOverheats(const ItemStack& stack) const { return state(stack); }
    const std::string& getFuel() const { return fuel; }
    int32_t getMaxOverheats() const { return maxOverheats; }
    const std::string& getIcon() const { return icon; }

    std::string getDisplayName(const ItemStack& stack) const override;
    void draw(GraphicsContext& context, int x, int y, const ItemStack& stack) const override;
    void draw3D(GraphicsContext& context, WorldDisplay& display, const glm::vec3& position,
                const ItemStack& stack) const override;
    void drawFlat(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                  const ItemStack& stack) const override;

    void describeInNuclearReactor(const ItemStack& stack, std::ostream& text) const override;
    bool updateNuclearReactor(ItemStack& stack, MNuclearReactor& reactor, glm::ivec2 cell) const override;
    float getHeatConductivity(const ItemStack& stack) const override;
    void onOverheating(ItemStack& stack, MNuclearReactor& reactor, glm::ivec2 cell) const override;
    // The warning colour while the panel's copy of the cell is at 5000 K or more.
    glm::vec4 getNuclearReactorSlotHighlight(const ItemStack& stack, NuclearReactorController& panel,
                                             glm::ivec2 cell) const override;

    bool updateIn(ItemStack& stack, INuclearReactorAccess& reactor, glm::ivec2 cell) const;
    void overheatIn(ItemStack& stack, INuclearReactorAccess& reactor) const;

protected:
    bool acceptsState(const uint32_t& overheats) const override {
        return overheats <= static_cast<uint32_t>(maxOverheats);
    }

private:
    std::string displayName;
    std::string icon;
    std::string fuel;
    int32_t energyPerTick;
    int32_t maxOverheats;
};
