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
    // Upward velocity added while flying, and the sprint speed bonus.
    virtual float generateThrust(ItemStack&) const { return 0.0f; }
    virtual float generateAcceleration(ItemStack&) const { return 0.0f; }
    // Fluid handed to the wearer; the amount taken.
    virtual int pullFluidForEquipment(ItemStack&, const std::string&, int) const { return 0; }
    virtual void onPlayerUpdating(Player&, ItemStack&) const {}
    // The gadget panel's controller id, empty for none.
    virtual std::string getGadgetControllerID() const { return {}; }
    virtual std::string getEquipmentDesc() const = 0;
};
