#pragma once
// A machine's energy store and its sides on the electric wiring. The store
// has no capacity of its own: every filling operation names its cap.
//
// State: energy (i32), then the registered sides (one byte).
#include <array>
#include <cstdint>
#include <memory>

#include "core/Side.h"
#include "machines/Machine.h"

class ElectricLink;
class IElectricMachine;
class IEnergyContainingItem;
class Item;
class ItemStack;

class ElectricComponent : public MachineComponent {
public:
    static const char* const tagName;
    static uint64_t compId;

    explicit ElectricComponent(Machine& machine);
    ~ElectricComponent() override;

    int getEnergy() const { return energy; }
    uint8_t getConnectedSides() const { return connectedSides; }
    // No cap, no notification.
    void addEnergy(int amount) { energy += amount; }
    // False, and nothing taken, when the store holds less.
    bool tryConsume(int amount);
    // Takes what it can, up to `amount`, telling the machine when it took
    // anything.
    int drainEnergy(int amount);
    // The same, for the network: nothing through a side the machine closes.
    int drainEnergyFromSide(Side side, int amount);
    // Offers the whole store to an energy-holding item.
    void drainEnergyInto(ItemStack& stack);
    // Fills up to the cap; a store above the cap is never lowered.
    void rechargeBy(int amount, int cap);
    void rechargeFrom(ItemStack& stack, int cap);
    void rechargeFrom(const std::shared_ptr<ElectricLink>& link, int cap);
    // From the network in front of a registered side.
    void rechargeFrom(Side side, int cap);

    // Registers the sides the machine now connects and withdraws the others.
    void onPreUpdate() override;
    void onRemoving() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

private:
    // The stack's kind as an energy-holding item, or null.
    IEnergyContainingItem* energyItemOf(const ItemStack& stack);

    int32_t energy = 0;
    uint8_t connectedSides = 0;
    IElectricMachine& electricMachine;
    // The two kinds last asked about and the answers, the latest first: a
    // slot holds the same kind step after step (a machine may charge from
    // one slot and discharge into another), and the cast walks the class
    // tree comparing names.
    struct Asked {
        const Item* item = nullptr;
        IEnergyContainingItem* energyItem = nullptr;
    };
    std::array<Asked, 2> asked{};
};
