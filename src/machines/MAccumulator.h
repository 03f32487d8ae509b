#pragma once
// Stores up to 100000 energy: charged from the network on its input face
// (the block meta) and from a battery in "supply", it gives energy to the
// network on every other face and to a battery in "drain". Everything it
// holds lives in its components; it has no state of its own.
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class ItemStore;

class MAccumulator : public Machine, public IElectricMachine {
public:
    static constexpr int capacity = 100000;

    MAccumulator(LocalWorld& world, const Position& position);
    ~MAccumulator() override;

    void update() override;
    int getEnergy() const;
    Side getInputSide();

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void onDeserialized() override;

    bool canConnectElectricWire(Side side) override;
    uint8_t getElectricWireSides() override;
    // Every face but the input face.
    bool canDrainEnergyFromSide(Side side) override;

private:
    // The block meta as the last step read it (0xFF: not read yet), so that
    // the network's side questions need no look-up of their own.
    uint8_t seenMeta = 0xFF;
    ItemStore* supplyStore = nullptr;
    ItemStore* drainStore = nullptr;
};
