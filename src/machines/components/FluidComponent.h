#pragma once
// A machine's fluid tanks (one amount per fluid name, no capacity of their
// own: the machine's limits decide what passes a pipe) and its sides on the
// pipe network, each of which may name a default fluid.
//
// State: registered sides (one byte); the tanks (u32 count; each name, 0x00,
// amount i32); six side defaults, each 0x00 or 0xFF, name, 0x00.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/Side.h"
#include "machines/Machine.h"

class IFluidContainingItem;
class IFluidMachine;
class Item;
class ItemStack;

class FluidComponent : public MachineComponent {
public:
    static const char* const tagName;
    static uint64_t compId;

    explicit FluidComponent(Machine& machine);
    ~FluidComponent() override;

    int getFluidAmount(const std::string& fluid) const;
    const std::map<std::string, int32_t>& getFluids() const { return fluids; }
    uint8_t getConnectedSides() const { return connectedSides; }
    void addFluid(const std::string& fluid, int amount);
    // The entry stays, also at 0.
    int drainFluid(const std::string& fluid, int amount);
    // Through the pipes, within the machine's limits for the side.
    int pushFluid(Side side, const std::string& fluid, int amount);
    int pullFluid(Side side, const std::string& fluid, int amount);
    void drainInto(ItemStack& stack, const std::string& fluid);
    void refillFrom(ItemStack& stack);
    std::optional<std::string> getDefaultFluidOnSide(Side side) const { return defaultFluidOnSide[side.asNumber()]; }
    void setDefaultFluidOnSide(Side side, std::optional<std::string> fluid) {
        defaultFluidOnSide[side.asNumber()] = std::move(fluid);
    }

    void onPreUpdate() override;
    void onRemoving() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

private:
    // The stack's kind as a fluid-holding item; null for none or an empty stack.
    IFluidContainingItem* fluidItemOf(const ItemStack& stack);

    // What every step's pre-update reads comes first, in the object's first
    // cache line; the side defaults, read only by pipes, come last.
    uint8_t connectedSides = 0;
    IFluidMachine& fluidMachine;
    // The kind last asked about and the answer: a slot holds the same kind
    // step after step, and the cast walks the class tree comparing names.
    const Item* askedItem = nullptr;
    IFluidContainingItem* askedFluidItem = nullptr;
    std::map<std::string, int32_t> fluids;
    std::array<std::optional<std::string>, 6> defaultFluidOnSide;
};
