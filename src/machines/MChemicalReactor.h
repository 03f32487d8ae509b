#pragma once
// The core of the chemical reactor structure: a 6 x 6 chamber whose
// reactor items (coils, batteries) act on it while it is switched on; every
// step it cools toward 300 K, runs the chemical reactions whose temperature
// is reached and whose period divides the world time, shows in its meta
// whether it is hot, and burns out above 10000 K. Four conditions on the
// chamber's item counts drive its four data channels.
//
// State: switch (u8), temperature (i32), buffered energy (i32), buffered
// fluids (u32 count; name, 0x00, amount i32), the four conditions (stack,
// comparator u8, value i32). Settings: the switch and the conditions.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "World/DataLink.h"
#include "items/IChemicalReactorAccess.h"
#include "items/ItemStack.h"
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"
#include "serial/SerialRecord.h"

class IChemicalReactorComponent;
class IEnergyContainingItem;
class IFluidContainingItem;
class ItemStore;

class MChemicalReactor : public Machine,
                         public IElectricMachine,
                         public IBeltMachine,
                         public IDataMachine,
                         public IChemicalReactorAccess {
public:
    // How a condition compares the counted items with its value.
    enum class Comparator : uint8_t {
        Never = 0,
        Less = 1,
        LessOrEqual = 2,
        Equal = 3,
        Greater = 4,
        GreaterOrEqual = 5,
    };
    // Counts the chamber's items like `stack`; an empty stack is never true.
    struct Condition {
        ItemStack stack;
        Comparator comparator = Comparator::Never;
        int32_t value = 0;
        bool operator==(const Condition&) const = default;
        SERIAL_FIELDS(stack, comparator, value)
    };
    // One per data channel, read and written by the panel.
    std::array<Condition, 4> conditions;

    static constexpr int32_t roomTemperature = 300;
    // Above this the reactor burns out.
    static constexpr int32_t burnOutTemperature = 10000;
    // Above this the block shows that it is hot.
    static constexpr int32_t hotTemperature = 450;
    static constexpr int chamberSlots = 36;

    MChemicalReactor(LocalWorld& world, const Position& position);
    ~MChemicalReactor() override;

    void update() override;
    void onDeserialized() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void saveMainConfig(MachineConfig& config) override;
    void loadMainConfig(const MachineConfig& config, bool applyStacks) override;

    ItemStore& chamber();
    // Up to `amount` from the buffer, topped up from the chamber's energy
    // items; the amount handed out.
    int drainEnergy(int amount) override;
    void returnEnergy(int amount) { bufferedEnergy += amount; }
    void heatUp(int kelvin) override { temperature += kelvin; }
    // From the network at the structure's energy connector; 0 without one.
    int drainEnergyInput(int amount) override;
    int getTemperature() const { return temperature; }
    int getBufferedEnergy() const { return bufferedEnergy; }
    const std::map<std::string, int32_t>& getBufferedFluids() const { return bufferedFluids; }
    void coolDown();
    void runReactions();
    void updateReactorComponents();
    void updateMetadata();
    bool isConditionTrue(const Condition& condition) const;
    static bool isComparisonTrue(int left, Comparator comparator, int right);

    bool isSwitchedOn() const { return isSwitchedOnPriv; }
    void setSwitch(bool on) { isSwitchedOnPriv = on; }

    bool canConnectElectricWire(Side side) override;
    uint8_t getElectricWireSides() override;
    // Into the chamber; what does not fit stays on the belt.
    void onItemStackEntering(Side side, ItemStack& stack) override;
    bool canConnectExtractor(Side side) override;
    Side getDataInputSide() override;
    // "TurnOn" and "TurnOff".
    void onDataInputVerb(const std::string& verb) override;
    // Channel i while condition i holds.
    DataLink::Channels getActiveChannels() override;

private:
    // The three views of a chamber slot's item.
    void cacheSlot(int slot, const ItemStack& stack);

    // Per chamber slot, its item as a reactor component, energy container
    // and fluid container, or null; rebuilt from the chamber, never stored.
    std::vector<const IChemicalReactorComponent*> reactorComponents;
    std::vector<const IEnergyContainingItem*> energyItems;
    std::vector<const IFluidContainingItem*> fluidItems;
    bool isSwitchedOnPriv = false;
    int32_t temperature = roomTemperature;
    // Energy and fluids taken from chamber items and not yet used.
    int32_t bufferedEnergy = 0;
    std::map<std::string, int32_t> bufferedFluids;
    ItemStore* chamberStore = nullptr;
};

// One byte; a value that names no comparator fails to decode.
template<>
struct SerialCodec<MChemicalReactor::Comparator> : BoundedEnumSerialCodec<MChemicalReactor::Comparator, 5> {};
