#pragma once
// Takes one item a step out of the chosen extraction store of the machine
// behind it onto the belt in front, which its own motor drives. Meta bits
// 0-1: the facing, toward the belt; bit 2: the belt moved this step. Runs
// while switched on ("TurnOn" / "TurnOff" on the data cable above) on 5
// energy an item from a wire below.
//
// State and settings: switch (u8), the item filter, the extraction context
// (mode u32, next slot u32, store name).
#include <vector>

#include "items/ItemFilterState.h"
#include "machines/IBeltMachine.h"
#include "machines/IDataMachine.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"
#include "machines/components/BeltComponent.h"
#include "panels/ExtractionContext.h"

class MItemExtractor : public Machine, public IElectricMachine, public IBeltMachine, public IDataMachine {
public:
    static constexpr int energyPerItem = 5;

    MItemExtractor(LocalWorld& world, const Position& position);
    ~MItemExtractor() override;

    void update() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void onDeserialized() override;
    void saveMainConfig(MachineConfig& config) override;
    void loadMainConfig(const MachineConfig& config, bool applyStacks) override;

    bool canConnectElectricWire(Side side) override;
    Side getDataInputSide() override;
    void onDataInputVerb(const std::string& verb) override;

    bool isSwitchedOn() const { return switchedOn; }
    void setSwitch(bool on) { switchedOn = on; }
    const std::vector<BeltComponent::ExtractionStore>& getSourceStores() const { return sourceStores; }
    int32_t getSourceBlockId() const { return sourceBlockId; }

    // Read and edited by the extractor panel: which items may be taken, and
    // how the slot is picked, and from which of the source's stores.
    ItemFilterState filterState;
    ExtractionContext extractionContext;

private:
    // One item the filter wants from the source's chosen extraction store
    // (its first one when none is chosen), or the empty stack.
    ItemStack takeFrom(Machine& source, BeltComponent& belt);

    bool switchedOn = false;
    // The source machine whose stores are listed; 0 for none. Not stored.
    int32_t sourceBlockId = 0;
    std::vector<BeltComponent::ExtractionStore> sourceStores;
};
