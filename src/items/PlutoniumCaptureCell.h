#pragma once
// Makes the nuclear reactor produce plutonium from the uranium it burns.
// Its state (a uint32, written as a fission cell's) is never changed.
#include <cstdint>
#include <string>

#include "items/INuclearReactorComponent.h"
#include "items/StatefulItem.h"

class INuclearReactorAccess;

class PlutoniumCaptureCell : public StatefulItem<uint32_t>, public INuclearReactorComponent {
public:
    explicit PlutoniumCaptureCell(std::string name);

    std::string getDisplayName(const ItemStack& stack) const override;
    void draw(GraphicsContext& context, int x, int y, const ItemStack& stack) const override;
    void draw3D(GraphicsContext& context, WorldDisplay& display, const glm::vec3& position,
                const ItemStack& stack) const override;
    void drawFlat(GraphicsContext& context, WorldDisplay& display, const glm::mat4& transform,
                  const ItemStack& stack) const override;

    void describeInNuclearReactor(const ItemStack& stack, std::ostream& text) const override;
    bool updateNuclearReactor(ItemStack& stack, MNuclearReactor& reactor, glm::ivec2 cell) const override;
    float getHeatConductivity(const ItemStack& stack) const override;
    bool updateIn(INuclearReactorAccess& reactor) const;
};
