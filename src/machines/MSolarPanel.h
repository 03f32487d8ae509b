#pragma once
// Makes energy from sunlight. While the 128 blocks straight above it are all
// air it gathers cloud cover × sun intensity every step and turns each whole
// unit into 1 energy (it holds at most 1) that a wire below may take. It
// watches the chunks above it to follow the column's changes; below height
// −16 it does nothing.
//
// State: gathered fraction (f32), scanned (u8), the 128 obstruction bits
// (16 bytes, bit i in bit i mod 8 of byte i / 8).
#include <bitset>
#include <vector>

#include "World/ChunkHandle.h"
#include "machines/IElectricMachine.h"
#include "machines/Machine.h"

class Block;

class MSolarPanel : public Machine, public IElectricMachine {
public:
    // The column above the panel that must be clear.
    static constexpr int skyHeight = 128;

    MSolarPanel(LocalWorld& world, const Position& position);
    ~MSolarPanel() override;

    void update() override;
    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;
    void onDeserialized() override;

    bool canConnectElectricWire(Side side) override;
    bool canDrainEnergyFromSide(Side side) override;
    // Every drain grants the placer the solar achievement.
    void onEnergyDrained(int amount) override;

    float getAccumulatedEnergy() const { return accumulatedEnergy; }
    bool isSkyScanned() const { return skyScanned; }
    const std::bitset<skyHeight>& getObstructed() const { return obstructed; }

private:
    // Reads the column once all its chunks are ready, and watches them.
    void scanSky();
    void onBlockChanged(const Position& at, Block& newBlock);

    // Energy gathered and not yet a whole unit.
    float accumulatedEnergy = 0;
    // Whether the column above has been read and is watched.
    bool skyScanned = false;
    // Bit i: the block i + 1 above the panel is not air.
    std::bitset<skyHeight> obstructed;
    // The column's chunks while some are still loading; kept from step to
    // step so that the scan does not request them anew each time.
    std::vector<ChunkHandle> pendingSky;
};
