#pragma once
// Items worn in the player's "equipment" store.
#include <cstdint>
#include <string>

class ItemStack;
class Player;

class IEquipment {
public:
    // The map a worn item grants.
    enum class MapLevel : uint8_t { None = 0, Carved = 1, Paper = 2, Cheat = 3 };

    virtual ~IEquipment() = default;
    virtual MapLevel getMapLevel() const { return MapLevel::None; }
    // Upward velocity added while flying, and the sprint speed bonus, as the
    // next generate call would give them, spending nothing.
    virtual float getThrust(const ItemStack&) const { return 0.0f; }
    virtual float getAcceleration(const ItemStack&) const { return 0.0f; }
    // The same for one step of use: what it gives is spent (fuel, wear).
    virtual float generateThrust(ItemStack& stack) const { return getThrust(stack); }
    virtual float generateAcceleration(ItemStack& stack) const { return getAcceleration(stack); }
    // Fluid handed to the wearer; the amount taken.
    virtual int pullFluidForEquipment(ItemStack&, const std::string&, int) const { return 0; }
    virtual void onPlayerUpdating(Player&, ItemStack&) const {}
    // The gadget panel's controller id, empty for none.
    virtual std::string getGadgetControllerID() const { return {}; }
    virtual std::string getEquipmentDesc() const = 0;
};
