#pragma once
// The base of the gadgets: controllers of worn equipment, attached on the
// player's channel slot + 1 for equipment slot `slot` and shown by the
// in-game screen while the player plays (not as a panel). They have no
// machine, so the close rule never closes them.
#include <cstdint>
#include <optional>

#include "controllers/Controller.h"

class ItemStack;

class GadgetController : public Controller {
public:
    using Controller::Controller;

    // The equipment slot the gadget belongs to; the host binds it when it
    // attaches the gadget, the client's screen when it shows it.
    void bindEquipmentSlot(uint32_t slot) { boundSlot = slot; }
    const std::optional<uint32_t>& getBoundSlot() const { return boundSlot; }
    // On the host, once attached and bound, with the stack in the bound slot.
    virtual void initLocal(const ItemStack&) {}

protected:
    // The stack in the bound slot of the player's "equipment" store; the
    // empty stack while unbound or for a slot the store lacks.
    const ItemStack& getBoundStack() const;

private:
    std::optional<uint32_t> boundSlot;
};
