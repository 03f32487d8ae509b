#pragma once
// A reusable part of a machine (energy store, tanks, item stores, belt link,
// data cable, multi-block casing, chunk watch, attribution). Each class has a
// static tag name, under which its state is stored, and a static id handed
// out on the first attach of the class in the process (0 until then); ids
// are never stored.
#include <cstddef>
#include <cstdint>
#include <vector>

class ItemStack;
class Machine;
class Wiring;
class WorldGridNode;

class MachineComponent {
public:
    explicit MachineComponent(Machine& machine) : machine(machine) {}
    virtual ~MachineComponent();
    MachineComponent(const MachineComponent&) = delete;
    MachineComponent& operator=(const MachineComponent&) = delete;

    // The component's part of the machine's state entry.
    virtual void serializeState(std::vector<uint8_t>& out) = 0;
    // Reads as far as the bytes reach; what does not read keeps its value.
    virtual void deserializeState(const uint8_t* data, size_t length) = 0;
    // Whether the machine may step; the world takes no step before every
    // machine is ready.
    virtual bool isReady();
    // The machine's block is being removed.
    virtual void onRemoving();
    // Before and after the machine's own update, every step.
    virtual void onPreUpdate();
    virtual void onPostUpdate();
    // The component's settings for a machine configuration.
    virtual void saveConfig(std::vector<ItemStack>& stacks, std::vector<uint8_t>& out);
    virtual void loadConfig(const std::vector<uint8_t>& data, bool applyStacks);

    Machine& getMachine() const { return machine; }

    // Components lie in the machines' arena, next to the machine that
    // attaches them (made in its constructor, right after it).
    static void* operator new(size_t bytes);
    static void operator delete(void* at, size_t bytes) noexcept;

    // The next class id to hand out; starts at 1.
    static uint64_t nextCompId;

protected:
    // A wiring kind's component on a grid node, or null.
    using WiringLookup = Wiring* (*)(WorldGridNode& node);
    // Registers and withdraws the machine's sides, in side order, on that
    // wiring of its chunk's node, so that `registered` (a six-bit side mask)
    // becomes `wanted`. The wiring is looked up only when a side changes.
    void syncWiredSides(uint8_t& registered, uint8_t wanted, WiringLookup lookup);
    // Withdraws every registered side.
    void withdrawWiredSides(uint8_t registered, WiringLookup lookup);

    Machine& machine;
};
