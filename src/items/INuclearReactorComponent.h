#pragma once
// Items in the nuclear reactor's 8 x 8 cells.
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <iosfwd>

class ItemStack;
class MNuclearReactor;
class NuclearReactorController;

class INuclearReactorComponent {
public:
    virtual ~INuclearReactorComponent() = default;
    virtual void describeInNuclearReactor(const ItemStack& stack, std::ostream& text) const = 0;
    // Whether the cell did anything this step (the reactor ors the cells).
    virtual bool updateNuclearReactor(ItemStack& stack, MNuclearReactor& reactor, glm::ivec2 cell) const = 0;
    virtual float getHeatConductivity(const ItemStack& stack) const = 0;
    virtual void onOverheating(ItemStack&, MNuclearReactor&, glm::ivec2) const {}
    // The panel's highlight of the cell; (0, 0, 0, 0) for none.
    virtual glm::vec4 getNuclearReactorSlotHighlight(const ItemStack&, NuclearReactorController&, glm::ivec2) const {
        return glm::vec4(0.0f);
    }
};
