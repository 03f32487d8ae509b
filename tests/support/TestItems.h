#pragma once
// Item kinds for the tests, registered in the global item registry:
//   "main:stick", "main:ironIngot"  plain kinds, 256 to a stack
//   "main:pickaxe"                 plain, one to a stack
//   "main:hidden"                  plain, shown as "<Hidden>"
//   "main:battery"                 carries a ChargeState (charge, label), one
//                                  to a stack, with the options "charge"
//                                  (int, not negative) and "label" (text)
//   "main:block"                   the block item
#include <string>

#include "items/IEnergyContainingItem.h"
#include "items/StatefulItem.h"
#include "items/StatelessItem.h"
#include "serial/SerialRecord.h"

namespace testitems {

class PlainItem : public StatelessItem {
public:
    using StatelessItem::StatelessItem;
    void draw(GraphicsContext&, int, int, const ItemStack&) const override {}
    void draw3D(GraphicsContext&, WorldDisplay&, const glm::vec3&, const ItemStack&) const override {}
    void drawFlat(GraphicsContext&, WorldDisplay&, const glm::mat4&, const ItemStack&) const override {}
};

struct ChargeState {
    int charge = 0;
    std::string label;
    bool operator==(const ChargeState&) const = default;
    SERIAL_FIELDS(charge, label)
};

class Battery : public StatefulItem<ChargeState>, public IEnergyContainingItem {
public:
    explicit Battery(std::string name);

    std::string getDisplayName(const ItemStack& stack) const override;
    void draw(GraphicsContext&, int, int, const ItemStack&) const override {}
    void draw3D(GraphicsContext&, WorldDisplay&, const glm::vec3&, const ItemStack&) const override {}
    void drawFlat(GraphicsContext&, WorldDisplay&, const glm::mat4&, const ItemStack&) const override {}
    int pullEnergy(ItemStack& stack, int amount) const override;
    int pushEnergy(ItemStack& stack, int amount) const override;

    // Read-only: the stack's state or the prototype.
    const ChargeState& charge(const ItemStack& stack) const { return state(stack); }
    // Mutable: makes the stack's own state.
    ChargeState& charge(ItemStack& stack) const { return state(stack); }
    void setPrototypeCharge(int value) { prototype.charge = value; }
};

// Registers the kinds above (again after a shutdown); returns the battery.
Battery& registerTestItems();

Item* kind(const std::string& name);
Battery& battery();

} // namespace testitems
